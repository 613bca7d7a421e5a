/*
 * Turns one camera's record into the texts, colours and meter value of its wall tile, and supplies
 * the texts for an empty slot. The online check is made once and decides frame, placeholder, dot,
 * levels, battery and quality, so they agree within a tile. Nothing is kept between calls.
 */
#include "director/CameraTileModel.h"

#include "director/AudioLevelRules.h"
#include "director/DirectorFormat.h"

#include <algorithm>

namespace orvo {

CameraTileModel CameraTileModel::make(const LiveCamera& camera, bool hasImage,
    const std::optional<QString>& previewError, bool isPreview, bool isProgram, const QDateTime& now)
{
    const bool online = camera.isOnline(now);
    CameraTileModel tile;
    tile.showsFrame = online && hasImage;
    // Being offline outranks a preview error, and the text is filled in even when a frame will be
    // drawn.
    if (!online)
        tile.placeholderText = QStringLiteral("Offline");
    else if (previewError)
        tile.placeholderText = *previewError;
    else
        tile.placeholderText = QStringLiteral("Connecting\u2026");

    if (!online)
        tile.dotTone = DirectorTone::gray;
    else
        tile.dotTone = camera.recording ? DirectorTone::red : DirectorTone::green;
    tile.name = camera.name;
    tile.showsRecordingBadge = camera.displaysRecording(now);
    // Program is tested first, so a camera on both reads PGM; the outline below keeps this order.
    if (isProgram) {
        tile.roleMark = QStringLiteral("PGM");
        tile.roleTone = DirectorTone::red;
    } else if (isPreview) {
        tile.roleMark = QStringLiteral("PVW");
        tile.roleTone = DirectorTone::green;
    }

    tile.meterValue = online ? camera.leftDB : -60.0;
    // The text gives the louder channel, the meter the left: -20 and -12 read "-12 dB" beside a
    // meter at -20.
    tile.levelText = online
        ? director::format("%.0f dB", director::shownLevelDB(std::max(camera.leftDB, camera.rightDB)))
        : QStringLiteral("OFFLINE");
    // Tests presence, not value, so an empty battery still reads "0%".
    if (online && camera.battery)
        tile.batteryText = QString::number(*camera.battery) + QLatin1Char('%');
    tile.qualityText = online ? camera.quality : QStringLiteral("\u2014");

    if (isProgram)
        tile.outline = {DirectorTone::red, 1.0, 2.0};
    else if (isPreview)
        tile.outline = {DirectorTone::green, 1.0, 2.0};
    else
        tile.outline = {DirectorTone::white, 0.08, 1.0};
    return tile;
}

EmptyCameraSlotModel EmptyCameraSlotModel::make(int number)
{
    return {QStringLiteral("CAM ") + QString::number(number), QStringLiteral("Waiting"), QStringLiteral("No camera")};
}

} // namespace orvo
