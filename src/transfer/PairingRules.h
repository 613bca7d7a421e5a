#pragma once

#include "model/DiscoveredDevice.h"
#include "model/PairingResponse.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The pure steps of pairing with a phone, apart from the exchange itself.
namespace orvo::pairing {

// Before anything is sent: the advertisement, the user's confirmation and
// the code. Returns the trimmed code; throws TransferProtocolError.
QString checkedPairingCode(const DiscoveredDevice& device, const QString& pairingCode, bool fingerprintConfirmed);

// Trimmed and cut to its first 64 characters; "Orvo Mac" when empty.
QString collectorNameToSend(const QString& collectorName);

// An ISO 8601 internet date-time with the full date, the time and a zone
// designator ("Z" or "+hh:mm"), with or without fractional seconds.
std::optional<QDateTime> parseInternetDateTime(const QString& text);

// Checks the decoded reply against the advertisement and the pin; returns
// the session's expiry. Throws TransferProtocolError.
QDateTime checkedPairingResponse(
    const PairingResponse& response, const DiscoveredDevice& device, const QString& pin, const QDateTime& now);

} // namespace orvo::pairing
