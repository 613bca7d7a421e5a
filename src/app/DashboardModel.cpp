/*
 * Turns takes, clips, transfers and activity entries into plain values that a view can show as
 * pills, cards, lists and rows. The functions change none of their arguments and keep nothing
 * between calls but a constant pattern, so they can be called in any order. isMediaComplete
 * decides the status pill, the download line of the checklist and the Resolve line, so those three
 * agree. Activity times go through timeOfDay, which uses the locale's own format with its seconds
 * taken out.
 */
#include "app/DashboardModel.h"

#include "app/TakeListModel.h"
#include "model/Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvo {

QString rawValue(LibraryDashboardTab tab)
{
    // Without a default case a compiler can warn when a new tab has no text here. Reaching the end
    // with a value outside the enum is undefined behaviour.
    switch (tab) {
    case LibraryDashboardTab::overview:
        return QStringLiteral("Overview");
    case LibraryDashboardTab::media:
        return QStringLiteral("Media");
    case LibraryDashboardTab::resolve:
        return QStringLiteral("Resolve");
    case LibraryDashboardTab::activity:
        return QStringLiteral("Activity");
    }
    Q_UNREACHABLE();
}

std::optional<LibraryDashboardTab> libraryDashboardTabFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps the two directions in step. A tab missing from
    // allLibraryDashboardTabs would not be found, and "media" gives nothing where "Media" gives
    // the tab.
    for (const LibraryDashboardTab tab : allLibraryDashboardTabs)
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString symbolName(LibraryDashboardTab tab)
{
    switch (tab) {
    case LibraryDashboardTab::overview:
        return QStringLiteral("square.grid.2x2");
    case LibraryDashboardTab::media:
        return QStringLiteral("film.stack");
    case LibraryDashboardTab::resolve:
        return QStringLiteral("wand.and.stars");
    case LibraryDashboardTab::activity:
        return QStringLiteral("clock.arrow.circlepath");
    }
    Q_UNREACHABLE();
}

bool isOnComputer(const ORVOClip& clip)
{
    return clip.localPath.has_value();
}

bool isMediaComplete(const ORVOTake& take)
{
    // The take list's downloaded mark is the same rule.
    return isDownloaded(take);
}

PillModel takeStatusPill(const ORVOTake& take)
{
    if (isMediaComplete(take))
        return {QStringLiteral("READY"), ViewTone::green};
    return {QStringLiteral("MEDIA PENDING"), ViewTone::orange};
}

QList<MetricModel> takeMetrics(const ORVOTake& take)
{
    // With three clips of which two have a local path the card reads "2/3"; a take without clips
    // reads "0/0".
    const auto onComputer = std::count_if(take.clips.cbegin(), take.clips.cend(), isOnComputer);
    return {
        {QStringLiteral("CAMERAS"), QString::number(take.clips.size()), QStringLiteral("video.fill")},
        {QStringLiteral("ON COMPUTER"),
            QString::number(onComputer) + QLatin1Char('/') + QString::number(take.clips.size()),
            QStringLiteral("checkmark.circle.fill")},
        {QStringLiteral("TIMELINE"), take.timelineFPS + QStringLiteral(" fps"), QStringLiteral("timeline.selection")},
    };
}

QList<ReadinessModel> takeReadiness(const ORVOProject& project, const ORVOTake& take)
{
    // One anchor in one clip is enough. A take without clips has none, so it fails the recordings,
    // downloads and anchors rows together.
    const bool anchored = std::any_of(
        take.clips.cbegin(), take.clips.cend(), [](const ORVOClip& clip) { return !clip.anchors.isEmpty(); });
    return {
        {QStringLiteral("Project identity"), !project.id.isEmpty()},
        {QStringLiteral("Camera recordings"), !take.clips.isEmpty()},
        {QStringLiteral("Verified downloads"), isMediaComplete(take)},
        {QStringLiteral("Reference camera"), take.referenceCameraId.has_value()},
        {QStringLiteral("Timing anchors"), anchored},
    };
}

QList<ReadinessModel> acceptanceChecks()
{
    return {
        {QStringLiteral("Check head sync"), false},
        {QStringLiteral("Check middle sync"), false},
        {QStringLiteral("Check tail sync"), false},
        {QStringLiteral("Confirm pitch and relinking"), false},
    };
}

QList<DetailModel> takeDetails(const ORVOProject& project, const ORVOTake& take)
{
    // The fallbacks stand in only for an absent value: an optional that holds an empty string is
    // shown empty.
    return {
        {QStringLiteral("Take ID"), take.id},
        {QStringLiteral("Frame rate"), take.timelineFPS},
        {QStringLiteral("Reference"), take.referenceCameraId.value_or(QStringLiteral("Not selected"))},
        {QStringLiteral("Captured as"), take.projectNameAtCapture.value_or(project.name)},
        {QStringLiteral("Manifest"),
            take.sourceManifestPath ? QStringLiteral("Imported") : QStringLiteral("Catalog / local library")},
    };
}

bool isReferenceClip(const ORVOTake& take, const ORVOClip& clip)
{
    // The optional is tested before it is read, so a take with no reference camera has no
    // reference clip.
    return take.referenceCameraId && text::textEquals(*take.referenceCameraId, clip.cameraId);
}

// The caller decides whether the clip is the reference. The pill and the button take opposite
// values from that flag, so a row has exactly one of them.
ClipRowModel clipRow(const ORVOClip& clip, bool isReference)
{
    const bool here = isOnComputer(clip);
    return ClipRowModel{
        .symbol = here ? QStringLiteral("video.fill") : QStringLiteral("iphone.gen3.radiowaves.left.and.right"),
        .symbolTone = here ? ViewTone::green : ViewTone::orange,
        .cameraId = clip.cameraId,
        .showsReferencePill = isReference,
        .fileName = clip.fileName,
        .deviceName = clip.deviceName,
        .locationText = here ? QStringLiteral("Verified on this computer") : QStringLiteral("On device"),
        .anchorsText = QString::number(clip.anchors.size()) + QStringLiteral(" anchors"),
        .offersMakeReference = !isReference,
    };
}

TransferRowModel transferRow(const TransferStatus& transfer)
{
    return TransferRowModel{
        .clipName = transfer.clipName,
        .phaseText = rawValue(transfer.phase),
        .progress = transfer.progress(),
        .message = transfer.message,
    };
}

StatusLineModel resolveMediaLine(const ORVOTake& take)
{
    if (isMediaComplete(take))
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Media is present on this computer"),
            ViewTone::green};
    return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Download all camera media before export"),
        ViewTone::orange};
}

QString hoursAndMinutesFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // Outside quoted literals, a seconds or fraction field goes with the
    // separator that leads to it.
    static const QRegularExpression secondsField(QStringLiteral("[^A-Za-z']*[sz]+"));
    QString kept;
    qsizetype start = 0;
    // Each round strips the plain text up to the next quote, then copies the quoted literal
    // untouched, so an "s" inside a literal survives. For "HH'h'mm:ss" the first round keeps "HH"
    // and "'h'"; the second finds no quote, cuts "mm:ss" to "mm" and stops, giving "HH'h'mm".
    while (start < format.size()) {
        const qsizetype quote = format.indexOf(QLatin1Char('\''), start);
        const qsizetype plainEnd = quote < 0 ? format.size() : quote;
        kept += format.mid(start, plainEnd - start).remove(secondsField);
        if (quote < 0)
            break;
        const qsizetype closing = format.indexOf(QLatin1Char('\''), quote + 1);
        // A literal that is never closed runs to the end of the format, which also ends the loop.
        // A doubled quote needs no case of its own: "'o''clock'" is copied as two adjoining
        // literals.
        const qsizetype literalEnd = closing < 0 ? format.size() : closing + 1;
        kept += format.mid(quote, literalEnd - quote);
        start = literalEnd;
    }
    // A field removed at either end can leave its space behind.
    return kept.trimmed();
}

QString timeOfDay(const QDateTime& date, const QLocale& locale)
{
    // The zone is applied before the date is dropped, because a bare time carries no zone: 08:15
    // UTC becomes 10:15 on a computer two hours ahead.
    return locale.toString(date.toLocalTime().time(), hoursAndMinutesFormat(locale));
}

ActivityRowModel activityRow(const ActivityEntry& entry, const QLocale& locale)
{
    return ActivityRowModel{
        .symbol
        = entry.isError ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
        .tone = entry.isError ? ViewTone::red : ViewTone::green,
        .message = entry.message,
        .time = timeOfDay(entry.date, locale),
    };
}

} // namespace orvo
