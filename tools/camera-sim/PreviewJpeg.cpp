/*
 * Makes JPEG pictures for the preview server and alters finished ones at byte level. generate()
 * draws and encodes a picture; the other two take such bytes and return a changed copy without
 * decoding it, relying on the JPEG layout of a two-byte start marker followed by segments that
 * carry their own length.
 */
#include "PreviewJpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace orvo::camerasim::PreviewJpeg {

QByteArray generate(QSize size, int index, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    // Seeding from the index makes the noise repeatable: the same index and size give the same
    // pixels.
    std::minstd_rand noise(static_cast<unsigned>(index) * 7919U + 17U);
    const int width = size.width();
    const int height = size.height();
    // The bar moves 37 pixels per index and wraps at the right edge. At width 320 and index 10 it
    // is centred on 50 and covers x from 31 to 69.
    const int barX = (index * 37) % std::max(width, 1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r = 40 + (x * 160) / std::max(width, 1);
            int g = 30 + (y * 170) / std::max(height, 1);
            int b = 90 + ((x + y + index * 11) % 96);
            if (std::abs(x - barX) < width / 16) {
                r = 230;
                g = 200;
                b = 40;
            }
            // The grain runs from -12 to 12 and is shared by the three channels, so it changes
            // brightness; the clamp keeps the sums within a byte.
            const int grain = static_cast<int>(noise() % 25) - 12;
            line[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255), std::clamp(b + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("cannot encode a JPEG picture: " + writer.errorString().toStdString());
    }
    return bytes;
}

QByteArray paddedTo(const QByteArray& jpeg, qint64 totalBytes)
{
    qint64 missing = totalBytes - jpeg.size();
    // Four bytes is the smallest segment: two for the marker, two for the length.
    if (missing < 4) {
        throw std::invalid_argument("no room to pad the JPEG picture");
    }
    QByteArray padding;
    while (missing > 0) {
        // A comment segment counts its own two length bytes; keep the last
        // one at least 4 bytes long so that every segment is well formed.
        qint64 segment = std::min<qint64>(missing, 65535 + 2);
        // With 65539 bytes missing, a full segment of 65537 would leave 2, too few for another.
        // Shortening it to 65533 leaves 6.
        if (missing - segment > 0 && missing - segment < 4) {
            segment -= 4;
        }
        const qint64 length = segment - 2;
        padding.append(char(0xFF));
        padding.append(char(0xFE));
        padding.append(char((length >> 8) & 0xFF));
        padding.append(char(length & 0xFF));
        padding.append(QByteArray(length - 2, 'x'));
        missing -= segment;
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}

QByteArray withDeclaredSize(const QByteArray& jpeg, QSize declared)
{
    QByteArray patched = jpeg;
    // Walk the marker segments up to the first frame header (SOF0-SOF2).
    qsizetype at = 2;
    // The bound keeps the size bytes, up to at + 8, inside the array.
    while (at + 9 < patched.size()) {
        if (quint8(patched[at]) != 0xFF) {
            break;
        }
        const quint8 marker = quint8(patched[at + 1]);
        const int length = (quint8(patched[at + 2]) << 8) | quint8(patched[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            // Marker, length and one precision byte come first, then the height, then the width,
            // both with the high byte first. Only the low 16 bits of each declared value are kept.
            patched[at + 5] = char((declared.height() >> 8) & 0xFF);
            patched[at + 6] = char(declared.height() & 0xFF);
            patched[at + 7] = char((declared.width() >> 8) & 0xFF);
            patched[at + 8] = char(declared.width() & 0xFF);
            return patched;
        }
        // The stored length counts its own two bytes but not the marker, hence the extra 2.
        at += 2 + length;
    }
    throw std::invalid_argument("no frame header in the JPEG picture");
}

} // namespace orvo::camerasim::PreviewJpeg
