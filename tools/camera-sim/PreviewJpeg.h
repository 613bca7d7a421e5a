#pragma once

#include <QByteArray>
#include <QSize>

namespace orvo::camerasim::PreviewJpeg {

// A camera-like JPEG picture of `size`: a gradient with moving bars and some
// sensor noise, different for each `index`, so that frames cost what real
// ones cost to decode.
QByteArray generate(QSize size, int index, int quality = 80);

// The same picture grown with comment segments after its start marker to
// exactly `totalBytes`; it still decodes. Needs room for at least one
// 4-byte segment.
QByteArray paddedTo(const QByteArray& jpeg, qint64 totalBytes);

// The picture with the size in its frame header replaced: a small payload
// whose decoder would allocate for `declared`.
QByteArray withDeclaredSize(const QByteArray& jpeg, QSize declared);

} // namespace orvo::camerasim::PreviewJpeg
