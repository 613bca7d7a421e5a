#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvo {

// Longest texts a Transfer Mode command may carry.
inline constexpr qsizetype maximumTransferTargetBytes = 128;
inline constexpr qsizetype maximumTransferRequestIDBytes = 64;
inline constexpr qsizetype maximumCollectorNameCharacters = 32;

// A fresh request id: a random UUID's standard text in upper case.
QString newTransferRequestID();

// The display name as sent: every run of whitespace and line breaks becomes
// one space, none is left at either end, and the result is cut to its first
// 32 user-perceived characters (never inside a character). May be empty.
QString normalizedCollectorName(const QString& name);

// normalizedCollectorName, or "Orvo Mac" when that is empty.
QString collectorNameForRequest(const QString& name);

// The bytes of one "REQUEST_TRANSFER_MODE" command: a compact JSON object
// with "v" 1, "type" "command", the sender, "sentMs" and the four payload
// strings. No value when the sender is not UUID text, the target or request
// id is empty or too long, the name is empty or longer than 32 characters, or
// a text is not valid Unicode (its bytes would not say what was asked).
std::optional<QByteArray> transferModeRequestData(const QString& sender, const QString& target,
    const QString& requestID, const QString& collectorName, qint64 sentMs);

} // namespace orvo
