/*
 * Builds small movie files in memory and checks the duration and the fragmented flag that
 * MovieHeader::read finds in them. The helpers nest from the inside out: numbers form a header,
 * box() wraps it with size and type, and the joined boxes make a file. Neither a disk nor ffmpeg
 * is involved, so sizes that no proper writer would produce can be tried as well.
 */
#include "export/MovieHeader.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace orvo {
namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The size counts its own 8 header bytes, so an empty box says 8. The type must have four
// characters, as four bytes are read from it.
QByteArray box(const char* type, const QByteArray& contents)
{
    return be32(quint32(8 + contents.size())) + QByteArray(type, 4) + contents;
}

// A box with the 64-bit size form.
QByteArray largeBox(const char* type, const QByteArray& contents)
{
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. The header is then
    // 16 bytes long, and 100 bytes of content give a size of 116.
    return be32(1) + QByteArray(type, 4) + be64(quint64(16 + contents.size())) + contents;
}

// Version 0, with 32-bit times. The creation and modification times are 1 and 2, so a reader that
// is one field off gets a visibly wrong duration.
QByteArray mvhd0(quint32 timescale, quint32 duration)
{
    return box("mvhd", be32(0) + be32(1) + be32(2) + be32(timescale) + be32(duration) + QByteArray(80, '\0'));
}

// The top byte makes this version 1: both times and the duration grow to 64 bits, while the time
// scale stays at 32 and so sits at another offset.
QByteArray mvhd1(quint32 timescale, quint64 duration)
{
    return box("mvhd", be32(0x01000000) + be64(1) + be64(2) + be32(timescale) + be64(duration) + QByteArray(80, '\0'));
}

const QByteArray ftyp = box("ftyp", QByteArray("qt  ") + be32(0) + QByteArray("qt  "));
const QByteArray trak = box("trak", box("tkhd", QByteArray(84, '\0')));

// Takes a copy because QBuffer needs an array it may modify, which a const table row is not.
std::optional<MovieHeader> readFrom(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    return MovieHeader::read(buffer);
}

TEST(MovieHeader, ReadsTheMovieDurationWhereverTheMovieBoxIs)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<double> seconds; // absent: no header found; NaN: unknown
        bool fragmented = false;
    };
    const double nan = std::nan("");
    const QByteArray moov = box("moov", mvhd0(600, 6020) + trak);
    // A size of 0 lets the box run to the end of the file, and a duration with all bits set means
    // unknown. The faulty sizes, 1000 in a shorter file and 4 for a header of 8, are followed by a
    // good movie box, yet the result must be empty: the search may not go on past them.
    const Case cases[] = {
        {"index first", ftyp + moov + box("mdat", QByteArray(1000, 'x')), 6020.0 / 600},
        {"index after the media", ftyp + box("wide", {}) + box("mdat", QByteArray(1000, 'x')) + moov, 6020.0 / 600},
        {"64-bit media box", ftyp + largeBox("mdat", QByteArray(100, 'x')) + moov, 6020.0 / 600},
        {"64-bit movie header", ftyp + box("moov", trak + mvhd1(90000, 903000000000ull)), 903000000000.0 / 90000},
        {"movie box running to the end", ftyp + be32(0) + QByteArray("moov") + mvhd0(1000, 2500) + trak, 2.5},
        {"first header counts", ftyp + box("moov", mvhd0(600, 600) + mvhd0(600, 1200)), 1.0},
        {"fragmented", ftyp + box("moov", mvhd0(1000, 0) + trak + box("mvex", box("trex", QByteArray(24, '\0')))), 0.0,
            true},
        {"time scale 0", ftyp + box("moov", mvhd0(0, 100)), nan},
        {"unknown duration", ftyp + box("moov", mvhd0(600, 0xffffffffu)), nan},
        {"unknown 64-bit duration", ftyp + box("moov", mvhd1(600, ~quint64(0))), nan},
        {"no movie box", ftyp + box("mdat", QByteArray(10, 'x')), std::nullopt},
        {"no movie header", ftyp + box("moov", trak), std::nullopt},
        {"movie header cut short", ftyp + box("moov", box("mvhd", be32(0) + be32(1))), std::nullopt},
        {"box larger than the file", ftyp + be32(1000) + QByteArray("mdat") + QByteArray(10, 'x') + moov, std::nullopt},
        {"box smaller than its header", ftyp + be32(4) + QByteArray("free") + moov, std::nullopt},
        {"empty file", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MovieHeader> header = readFrom(c.file);
        // Comes first and stops the test, since the lines below dereference both values.
        ASSERT_EQ(header.has_value(), c.seconds.has_value());
        if (!header)
            continue;
        // NaN is not equal even to itself, so it needs its own test.
        if (std::isnan(*c.seconds))
            EXPECT_TRUE(std::isnan(header->seconds())) << header->seconds();
        else
            EXPECT_EQ(header->seconds(), *c.seconds);
        EXPECT_EQ(header->fragmented, c.fragmented);
    }
}

} // namespace
} // namespace orvo
