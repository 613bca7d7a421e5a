#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvo {

// The collector identity held by the bytes of "collector-id.txt": UTF-8 text
// that, trimmed, is a standard UUID text; returned in lower case. Nothing
// when the bytes are not UTF-8 or not such a text.
std::optional<QString> parseCollectorIdentity(const QByteArray& bytes);

// A new random UUID in its standard text form, lower case.
QString newLowercaseUUID();

} // namespace orvo
