#pragma once

#include "model/ORVOLibrary.h"

#include <QByteArray>

#include <optional>

// "library.json" coded straight from and into the records, without a JSON
// tree in between: the library is large and saved after every edit on the
// main thread. The document is the one ORVOLibrary::encode writes and
// ORVOLibrary::decode reads, value for value.
namespace orvo::library_codec {

// Pretty-printed, keys in ascending order. `expectedSize` (e.g. the size of
// the last file) reserves the output at once. Throws JsonEncodeError when a
// number is not finite.
QByteArray encode(const ORVOLibrary& library, qsizetype expectedSize = 0);

// Reads the document under the same rules and with the same error texts as
// ORVOLibrary::decode. Throws JsonDecodeError.
ORVOLibrary decode(const QByteArray& bytes);

// The streaming reader alone: the library for a plain document, nothing for
// anything it leaves to the general reader (any violation, and the
// leniencies of Qt's parser such as a byte order mark or a lone surrogate
// escape). It never accepts a document that ORVOLibrary::decode refuses.
std::optional<ORVOLibrary> decodeStreaming(const QByteArray& bytes);

} // namespace orvo::library_codec
