/*
 * Builds the header's texts and colours as plain values from the counts and names passed in,
 * keeping no state. The functions do not depend on one another and can be called in any order. The
 * bar's dot and the camera pill use the same test, a camera count above zero, so for the same
 * count they show the same colour.
 */
#include "director/DirectorHeaderModel.h"

namespace orvo {

ProductionBarModel ProductionBarModel::make(qsizetype onlineCameras, const std::optional<QString>& projectName,
    const QString& plannedTakeID, const QString& policyTitle, qsizetype catalogServices)
{
    const bool live = onlineCameras > 0;
    ProductionBarModel bar;
    bar.dotTone = live ? DirectorTone::green : DirectorTone::orange;
    bar.networkState = live ? QStringLiteral("Live network active") : QStringLiteral("Waiting for cameras");
    // Only an absent name gets the fallback; a name that is present but empty is shown as empty.
    bar.project = projectName.value_or(QStringLiteral("No project selected"));
    bar.take = QStringLiteral("/  ") + plannedTakeID;
    bar.policy = QStringLiteral("JPEG \u2022 ") + policyTitle;
    bar.audioNote = QStringLiteral("Audio meters only");
    bar.catalogs = QString::number(catalogServices) + QStringLiteral(" catalogs");
    return bar;
}

namespace director {

QString multiviewSubtitle(bool isActiveScanning, qsizetype wallCameras)
{
    if (isActiveScanning)
        return QStringLiteral("Scanning local network\u2026");
    // Covers zero to four cameras; from five on the total is shown, so 6 gives "Showing 4 of 6".
    if (wallCameras <= 4)
        return QStringLiteral("Up to four cameras \u2022 click a camera for Preview");
    return QStringLiteral("Showing 4 of ") + QString::number(wallCameras)
        + QStringLiteral(" \u2022 click a camera for Preview");
}

DirectorPill cameraPill(qsizetype onlineCameras)
{
    return {QString::number(onlineCameras) + QStringLiteral(" CAMERAS"),
        onlineCameras > 0 ? DirectorTone::green : DirectorTone::orange};
}

DirectorPill planPill(DirectorPlanState state)
{
    return {rawValue(state), state == DirectorPlanState::planned ? DirectorTone::green : DirectorTone::secondary};
}

} // namespace director
} // namespace orvo
