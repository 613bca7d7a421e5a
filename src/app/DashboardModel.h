#pragma once

#include "app/ViewTone.h"
#include "model/ActivityEntry.h"
#include "model/ORVOProject.h"
#include "model/TransferStatus.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace orvo {

// The dashboard's tabs, in segment order; the raw value is the segment's text.
enum class LibraryDashboardTab { overview, media, resolve, activity };

inline constexpr std::array<LibraryDashboardTab, 4> allLibraryDashboardTabs{LibraryDashboardTab::overview,
    LibraryDashboardTab::media, LibraryDashboardTab::resolve, LibraryDashboardTab::activity};

QString rawValue(LibraryDashboardTab tab);
// Exactly one of the four raw values, compared case-sensitively.
std::optional<LibraryDashboardTab> libraryDashboardTabFromRawValue(const QString& raw);
QString symbolName(LibraryDashboardTab tab);

// A clip is on this computer once its local path is recorded, whatever the
// disk holds; a take's media is complete when it has clips and all are.
bool isOnComputer(const ORVOClip& clip);
bool isMediaComplete(const ORVOTake& take);

struct PillModel {
    QString text;
    ViewTone tone = ViewTone::green;

    friend bool operator==(const PillModel&, const PillModel&) = default;
};

// "READY" or "MEDIA PENDING".
PillModel takeStatusPill(const ORVOTake& take);

struct MetricModel {
    QString title;
    QString value;
    QString symbol;

    friend bool operator==(const MetricModel&, const MetricModel&) = default;
};

// The Overview tab's three cards.
QList<MetricModel> takeMetrics(const ORVOTake& take);

struct ReadinessModel {
    QString label;
    bool ready = false;

    friend bool operator==(const ReadinessModel&, const ReadinessModel&) = default;
};

// The "Take readiness" checklist.
QList<ReadinessModel> takeReadiness(const ORVOProject& project, const ORVOTake& take);
// The "Acceptance check" list: checks made by hand in the editor, always pending.
QList<ReadinessModel> acceptanceChecks();

struct DetailModel {
    QString label;
    QString value;

    friend bool operator==(const DetailModel&, const DetailModel&) = default;
};

// The "Take details" panel.
QList<DetailModel> takeDetails(const ORVOProject& project, const ORVOTake& take);

// The clip's camera is the take's reference camera.
bool isReferenceClip(const ORVOTake& take, const ORVOClip& clip);

struct ClipRowModel {
    QString symbol;
    ViewTone symbolTone = ViewTone::green;
    QString cameraId;
    bool showsReferencePill = false;
    QString fileName;
    std::optional<QString> deviceName;
    QString locationText; // "Verified on this computer" or "On device"
    QString anchorsText; // "3 anchors"
    bool offersMakeReference = false;

    friend bool operator==(const ClipRowModel&, const ClipRowModel&) = default;
};

ClipRowModel clipRow(const ORVOClip& clip, bool isReference);

struct TransferRowModel {
    QString clipName;
    QString phaseText;
    double progress = 0; // 0 to 1
    QString message;

    friend bool operator==(const TransferRowModel&, const TransferRowModel&) = default;
};

TransferRowModel transferRow(const TransferStatus& transfer);

struct StatusLineModel {
    QString symbol;
    QString text;
    ViewTone tone = ViewTone::green;

    friend bool operator==(const StatusLineModel&, const StatusLineModel&) = default;
};

// The Resolve tab's media line.
StatusLineModel resolveMediaLine(const ORVOTake& take);

// The locale's short time format with hours and minutes only: seconds and
// their fractions, which some locales' short formats (C among them) carry,
// are left out with the separator before them.
QString hoursAndMinutesFormat(const QLocale& locale);

// A point in time as a time of day in that format, in the computer's time
// zone.
QString timeOfDay(const QDateTime& date, const QLocale& locale);

struct ActivityRowModel {
    QString symbol;
    ViewTone tone = ViewTone::green;
    QString message;
    QString time;

    friend bool operator==(const ActivityRowModel&, const ActivityRowModel&) = default;
};

ActivityRowModel activityRow(const ActivityEntry& entry, const QLocale& locale);

} // namespace orvo
