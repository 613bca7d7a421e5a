/*
 * Turns discovery results and the pairing fields into what the connect sheet lists, enables and
 * says. The functions keep no state, and those that judge whether a camera is online take the time
 * from the caller, so one `now` for a whole refresh keeps list and tiles in agreement. Devices are
 * meant to pass through transferDevices first; selectedDevice then looks up the chosen id in that
 * list, and canPair needs to know whether it found one.
 */
#include "app/ConnectSheetModel.h"

#include "app/DashboardModel.h"
#include "transfer/TransferProtocol.h"

namespace orvo {

namespace {

const QString kTransferServiceType = QStringLiteral("_orvo-transfer._tcp.");

} // namespace

QList<DiscoveredDevice> transferDevices(const QList<DiscoveredDevice>& devices)
{
    QList<DiscoveredDevice> listed;
    for (const DiscoveredDevice& device : devices)
        if (device.serviceType == kTransferServiceType)
            listed.append(device);
    return listed;
}

QList<LiveCamera> shareableCameras(const QList<LiveCamera>& cameras, const QDateTime& now)
{
    // The role is upper-cased before the comparison, so "Director" and "director" are left out as
    // well. A camera that is recording stays in the list; cameraTileEnabled is what turns its tile
    // off.
    QList<LiveCamera> shareable;
    for (const LiveCamera& camera : cameras)
        if (camera.isOnline(now) && camera.role.toUpper() != QStringLiteral("DIRECTOR"))
            shareable.append(camera);
    return shareable;
}

bool cameraTileEnabled(const LiveCamera& camera, const QDateTime& now)
{
    return camera.isOnline(now) && !camera.recording;
}

std::optional<DiscoveredDevice> selectedDevice(
    const QList<DiscoveredDevice>& transferDevices, const std::optional<QString>& pairingDeviceID)
{
    // No id and an id whose device has left the list give the same nullopt, so a remembered choice
    // counts again as soon as its device is listed again.
    if (!pairingDeviceID)
        return std::nullopt;
    for (const DiscoveredDevice& device : transferDevices)
        if (device.id() == *pairingDeviceID)
            return device;
    return std::nullopt;
}

PairingCodeEdit filterPairingCode(const QString& edited, int cursor)
{
    PairingCodeEdit result;
    int kept = 0;
    qsizetype i = 0;
    // Walks by code point, because some digits, such as U+1D7CE, take two UTF-16 units. Looked at
    // singly, neither surrogate is a number and the digit would be lost.
    while (i < edited.size()) {
        char32_t codePoint = edited.at(i).unicode();
        qsizetype width = 1;
        if (edited.at(i).isHighSurrogate() && i + 1 < edited.size() && edited.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(edited.at(i), edited.at(i + 1));
            width = 2;
        }
        // The limit counts characters, not UTF-16 units, so `kept` can be smaller than
        // result.code.size(). Once it is reached, further digits are dropped and the loop merely
        // runs out.
        if (QChar::isNumber(codePoint) && kept < TransferProtocol::pairingCodeLength) {
            result.code.append(edited.mid(i, width));
            ++kept;
            // The cursor moves on only for kept characters that end at or before it. For "12a34"
            // with the cursor at 3, "1" and "2" move it to 2, "a" is skipped and "3" ends at 4, so
            // the code is "1234" with the cursor at 2.
            if (i + width <= cursor)
                result.cursor = int(result.code.size());
        }
        i += width;
    }
    return result;
}

bool canPair(bool hasSelectedDevice, bool fingerprintConfirmed, const QString& pairingCode, bool isBusy)
{
    return hasSelectedDevice && fingerprintConfirmed && TransferProtocol::isValidPairingCode(pairingCode) && !isBusy;
}

DeviceRowModel deviceRow(const DiscoveredDevice& device, const std::optional<QString>& pairingDeviceID)
{
    // This one flag decides text, symbol, tone and whether the row is enabled. `chosen` compares
    // ids alone, so a row can be chosen and disabled at once.
    const bool supported = device.supportsAuthenticatedTransfer();
    const QString id = device.id();
    return DeviceRowModel{
        .id = id,
        .serviceName = device.serviceName,
        .detail = supported ? QStringLiteral("HTTPS \u2022 foreground only")
                            : QStringLiteral("Incomplete secure-transfer advertisement"),
        .symbol = supported ? QStringLiteral("iphone.gen3.radiowaves.left.and.right")
                            : QStringLiteral("exclamationmark.shield"),
        .tone = supported ? ViewTone::green : ViewTone::orange,
        .enabled = supported,
        .chosen = pairingDeviceID && *pairingDeviceID == id,
    };
}

QString sessionDetail(const TransferSessionSummary& session, const QLocale& locale)
{
    return QStringLiteral("Read-only \u2022 expires ") + timeOfDay(session.expiresAt, locale);
}

QString waitingDetail(bool hasShareableCameras)
{
    return hasShareableCameras ? QStringLiteral("Choose a live camera and approve the request on that device.")
                               : QStringLiteral("Keep Orvo open on the same trusted Wi-Fi network.");
}

RequestStatusModel requestStatusLine(const QString& message, bool isFailure)
{
    if (isFailure)
        return {QStringLiteral("exclamationmark.triangle.fill"), message, ViewTone::orange};
    return {QStringLiteral("hand.tap.fill"), message, ViewTone::green};
}

} // namespace orvo
