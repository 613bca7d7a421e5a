/*
 * Walks the boxes of a QuickTime or MP4 file to find the movie's duration and time scale.
 * MovieHeader::read steps over top-level boxes until "moov", and readMovieBox then steps over that
 * box's children. Both take each box from boxAt, which checks it against the end of its parent,
 * and continue at the box's end. An accepted box spans at least its own header, so each step moves
 * forward and the loops finish.
 */
#include "export/MovieHeader.h"

#include <QtEndian>

#include <cmath>

namespace orvo {

namespace {

struct Box {
    QByteArray type;
    qint64 start = 0; // of its contents
    qint64 end = 0;
};

// The box whose header starts at `position`, inside a parent ending at
// `limit`; nothing when the header is cut short or its size is impossible.
std::optional<Box> boxAt(QIODevice& device, qint64 position, qint64 limit)
{
    if (limit - position < 8 || !device.seek(position))
        return std::nullopt;
    const QByteArray header = device.read(8);
    if (header.size() != 8)
        return std::nullopt;
    // The stored size counts the header itself; 1 means that the real size follows the type as a
    // 64-bit number.
    quint64 size = qFromBigEndian<quint32>(header.constData());
    qint64 headerSize = 8;
    if (size == 1) {
        const QByteArray large = device.read(8);
        if (large.size() != 8)
            return std::nullopt;
        size = qFromBigEndian<quint64>(large.constData());
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(limit - position); // the rest of the parent
    }
    // The space left is at least 8 here, so its unsigned form is exact, and an accepted size
    // cannot carry the end past `limit`.
    if (size < quint64(headerSize) || size > quint64(limit - position))
        return std::nullopt;
    return Box{header.mid(4, 4), position + headerSize, position + qint64(size)};
}

std::optional<MovieHeader> readMovieBox(QIODevice& device, const Box& movie)
{
    std::optional<MovieHeader> header;
    bool fragmented = false;
    for (qint64 position = movie.start; position < movie.end;) {
        const std::optional<Box> box = boxAt(device, position, movie.end);
        // A damaged child ends the walk but keeps a header that was already found.
        if (!box)
            break;
        position = box->end;
        // "mvex" may come before or after "mvhd", so the walk goes on to the last child and the
        // flag is stored only at the end.
        if (box->type == "mvex") {
            fragmented = true;
        } else if (box->type == "mvhd" && !header) {
            // Version and flags, two times of creation and change, the time
            // scale, the duration: 32-bit fields in version 0, 64-bit times
            // and duration in version 1.
            if (!device.seek(box->start))
                break;
            const QByteArray body = device.read(std::min<qint64>(box->end - box->start, 32));
            if (body.size() < 4)
                break;
            const bool wide = body.at(0) == 1;
            const qsizetype needed = wide ? 4 + 16 + 4 + 8 : 4 + 8 + 4 + 4;
            if (body.size() < needed)
                break;
            // The time scale follows version, flags and both times: 4 + 8 = 12 bytes in, or 4 + 16
            // = 20 with 64-bit times.
            const char* at = body.constData() + (wide ? 20 : 12);
            MovieHeader found;
            found.timescale = qFromBigEndian<quint32>(at);
            if (wide) {
                found.duration = qFromBigEndian<quint64>(at + 4);
                found.durationUnknown = found.duration == ~quint64(0);
            } else {
                // Compared at 32 bits, because the widened value 0xFFFFFFFF would no longer have
                // every bit set.
                const quint32 duration = qFromBigEndian<quint32>(at + 4);
                found.duration = duration;
                found.durationUnknown = duration == ~quint32(0);
            }
            header = found;
        }
    }
    if (header)
        header->fragmented = fragmented;
    return header;
}

} // namespace

double MovieHeader::seconds() const
{
    if (durationUnknown || timescale == 0)
        return std::nan("");
    return double(duration) / double(timescale);
}

std::optional<MovieHeader> MovieHeader::read(QIODevice& device)
{
    const qint64 end = device.size();
    for (qint64 position = 0; position < end;) {
        const std::optional<Box> box = boxAt(device, position, end);
        if (!box)
            return std::nullopt;
        if (box->type == "moov")
            return readMovieBox(device, *box);
        position = box->end;
    }
    return std::nullopt;
}

} // namespace orvo
