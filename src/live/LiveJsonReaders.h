#pragma once

#include <QJsonValue>
#include <QtGlobal>

#include <optional>

// Readers of single JSON values in camera datagrams, probe replies and
// Transfer Mode replies. A missing key is passed as an undefined value and,
// like every value a reader does not accept, gives no result.
namespace orvo {

// A JSON number that is integral (1 and 1.0 both count) and inside the signed
// 64-bit range; never a boolean.
std::optional<qint64> exactInteger(const QJsonValue& value);

// The JSON booleans true and false only; numbers, strings and null give none.
std::optional<bool> strictBoolean(const QJsonValue& value);

// Any number, a fraction cut off toward zero (87.9 gives 87, -2.5 gives -2),
// or a boolean as 1 or 0. Numbers beyond the signed 64-bit range saturate to
// its ends.
std::optional<qint64> lenientInteger(const QJsonValue& value);

// Any number, or a boolean as 1.0 or 0.0.
std::optional<double> lenientDouble(const QJsonValue& value);

// The value when it is a JSON string.
std::optional<QString> stringValue(const QJsonValue& value);

} // namespace orvo
