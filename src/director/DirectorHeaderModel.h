#pragma once

#include "director/DirectorPlanState.h"
#include "director/DirectorTone.h"

#include <QString>

#include <optional>

namespace orvo {

// A coloured status capsule of the header.
struct DirectorPill {
    QString text;
    DirectorTone tone = DirectorTone::secondary;

    friend bool operator==(const DirectorPill&, const DirectorPill&) = default;
};

// The one-line status strip under the header.
struct ProductionBarModel {
    DirectorTone dotTone = DirectorTone::orange;
    QString networkState;
    QString project;
    QString take;
    QString policy;
    QString audioNote;
    QString catalogs;

    // `projectName` is the selected project's name, absent without one;
    // `policyTitle` the title of the resolved preview policy.
    static ProductionBarModel make(qsizetype onlineCameras, const std::optional<QString>& projectName,
        const QString& plannedTakeID, const QString& policyTitle, qsizetype catalogServices);

    friend bool operator==(const ProductionBarModel&, const ProductionBarModel&) = default;
};

namespace director {

// The subtitle of the MULTIVIEW panel.
QString multiviewSubtitle(bool isActiveScanning, qsizetype wallCameras);

// "2 CAMERAS": green with a camera online, orange with none.
DirectorPill cameraPill(qsizetype onlineCameras);

// "READY" in green once a take is prepared, "IDLE" in the secondary colour.
DirectorPill planPill(DirectorPlanState state);

} // namespace director
} // namespace orvo
