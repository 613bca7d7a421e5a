#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvo {

// True for the standard 36-character UUID text (8-4-4-4-12 hexadecimal
// digits of either case, joined by hyphens), nothing else.
bool isStandardUUIDText(const QString& value);

// The collector identity held by the bytes of "collector-id.txt": UTF-8 text
// that, trimmed, is a standard UUID text; returned in lower case. Nothing
// when the bytes are not UTF-8 or not such a text.
std::optional<QString> parseCollectorIdentity(const QByteArray& bytes);

// A new random UUID in its standard text form, lower case.
QString newLowercaseUUID();

} // namespace orvo
