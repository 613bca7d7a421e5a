#pragma once

#include "app/ViewTone.h"
#include "model/DiscoveredDevice.h"
#include "model/LiveCamera.h"
#include "model/TransferSessionSummary.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace orvo {

// The phones listed in the connect sheet: those found under the
// authenticated transfer type, in discovery's order. The older type is
// never shown.
QList<DiscoveredDevice> transferDevices(const QList<DiscoveredDevice>& devices);

// Live cameras that can be asked to share files: online at `now` and not
// the Director-role phone, in the discovery's order.
QList<LiveCamera> shareableCameras(const QList<LiveCamera>& cameras, const QDateTime& now);

// At most this many cameras get a tile.
inline constexpr int maximumCameraTiles = 4;

// A tile can be pressed while its camera is online and not recording.
bool cameraTileEnabled(const LiveCamera& camera, const QDateTime& now);

// The listed device whose id is `pairingDeviceID`.
std::optional<DiscoveredDevice> selectedDevice(
    const QList<DiscoveredDevice>& transferDevices, const std::optional<QString>& pairingDeviceID);

// The code field after an edit: only numeric characters of the edited text,
// cut to the pairing code's length. `cursor` is where the cursor stands in
// the edited text (UTF-16 units); the result keeps it after the same
// characters.
struct PairingCodeEdit {
    QString code;
    int cursor = 0;

    friend bool operator==(const PairingCodeEdit&, const PairingCodeEdit&) = default;
};

PairingCodeEdit filterPairingCode(const QString& edited, int cursor);

// "Pair & Load Projects" may be pressed.
bool canPair(bool hasSelectedDevice, bool fingerprintConfirmed, const QString& pairingCode, bool isBusy);

struct DeviceRowModel {
    QString id;
    QString serviceName;
    QString detail;
    QString symbol;
    ViewTone tone = ViewTone::green;
    bool enabled = false;
    bool chosen = false;

    friend bool operator==(const DeviceRowModel&, const DeviceRowModel&) = default;
};

DeviceRowModel deviceRow(const DiscoveredDevice& device, const std::optional<QString>& pairingDeviceID);

// "Read-only • expires 10:15 AM".
QString sessionDetail(const TransferSessionSummary& session, const QLocale& locale);

// The waiting block's second line.
QString waitingDetail(bool hasShareableCameras);

struct RequestStatusModel {
    QString symbol;
    QString text;
    ViewTone tone = ViewTone::green;

    friend bool operator==(const RequestStatusModel&, const RequestStatusModel&) = default;
};

// The line that follows a Transfer Mode request.
RequestStatusModel requestStatusLine(const QString& message, bool isFailure);

} // namespace orvo
