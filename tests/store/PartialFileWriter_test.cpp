/*
 * Checks PartialFileWriter against bytes held in memory: what it appends must reach the file in
 * order, and its digest must equal a hash computed separately. Data goes in as ranges, opened with
 * beginRange, filled by append, and closed by endRange or dropped by discardRange. The tests
 * continue a file that already has content, drop an open range, and write to a device that is
 * full.
 */
#include "StoreTestSupport.h"

#include "export/DriftEngine.h"
#include "model/OrvoError.h"
#include "store/PartialFileWriter.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace orvo;
using namespace orvo::test;

namespace {

QByteArray randomBytes(qint64 size, unsigned seed)
{
    // A fixed seed makes mt19937 give the same bytes on each run, so a failing comparison can be
    // repeated.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Appends `bytes` as one range, in pieces of the given sizes (the last
// repeated), as the transfer client does.
void appendRange(PartialFileWriter& writer, const QByteArray& bytes, std::initializer_list<qint64> pieces)
{
    writer.beginRange();
    qint64 offset = 0;
    // The iterator stops at the last size instead of reaching the end, which makes that size
    // repeat. With {16384, 1048579, 7} over 4194304 bytes, the first two pieces leave 3129341
    // bytes, which go out as 447048 pieces of 7 and a final one of 5. The list must not be empty,
    // and its last size must be above zero.
    auto piece = pieces.begin();
    while (offset < bytes.size()) {
        const qint64 length = std::min<qint64>(*piece, bytes.size() - offset);
        writer.append(bytes.constData() + offset, length);
        offset += length;
        if (std::next(piece) != pieces.end())
            ++piece;
    }
    writer.endRange();
}

} // namespace

TEST(PartialFileWriter, TheDigestIsTheWholeFileWhateverThePieces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov.part"));
    const QByteArray content = randomBytes(9 * 1024 * 1024 + 77, 1);
    // An earlier run left a prefix that ends inside a buffer's worth.
    const qint64 kept = 3 * 1024 * 1024 + 5;
    writeFile(path, content.left(kept));

    PartialFileWriter writer{PartialFile(path)};
    EXPECT_EQ(writer.length(), kept);
    // The prefix was not appended through this writer, so its 3145733 bytes have to enter the
    // digest before new ones follow.
    writer.hashExisting();
    appendRange(writer, content.mid(kept, 1), {1});
    appendRange(writer, content.mid(kept + 1, 4 * 1024 * 1024), {16 * 1024, 1024 * 1024 + 3, 7});
    appendRange(writer, content.mid(kept + 1 + 4 * 1024 * 1024), {300 * 1024});
    // Appends may return before their bytes are written, so the file is read back after this call.
    writer.synchronize();

    EXPECT_EQ(writer.length(), content.size());
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(writer.digest(), sha256Of(content));
    EXPECT_EQ(writer.digest(), DriftEngine::sha256(path)); // asking again changes nothing
}

TEST(PartialFileWriter, ADiscardedRangeIsCutOffTheFileAndVoidsTheDigest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov.part"));
    const QByteArray content = randomBytes(6 * 1024 * 1024, 2);
    PartialFileWriter writer{PartialFile(path)};
    appendRange(writer, content.left(1024 * 1024 + 1), {64 * 1024});

    writer.beginRange();
    writer.append(content.constData() + 1024 * 1024 + 1, 3 * 1024 * 1024 + 11);
    writer.discardRange();

    EXPECT_EQ(writer.length(), 1024 * 1024 + 1);
    EXPECT_EQ(readFile(path), content.left(1024 * 1024 + 1));
    // The digest has seen bytes the file no longer holds.
    EXPECT_THROW(writer.digest(), OrvoError);
    writer.truncate(0);
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(PartialFileWriter, AFailedWriteStopsTheRangeWithTheSystemsReason)
{
    // Every write to /dev/full fails with ENOSPC.
    PartialFileWriter writer{PartialFile(QStringLiteral("/dev/full"))};
    const QByteArray bytes = randomBytes(256 * 1024, 3);
    writer.beginRange();
    // Stays empty when nothing throws, so the comparison below fails in that case too.
    std::optional<QString> failure;
    try {
        // The write happens behind the appends; they see its failure soon.
        for (int i = 0; i < 64; ++i)
            writer.append(bytes.constData(), bytes.size());
        writer.endRange();
    } catch (const FileSystemError& error) {
        failure = error.description();
    }
    EXPECT_EQ(failure, QStringLiteral("Cannot write \"/dev/full\": No space left on device"));
    // Reporting the error once does not use it up: a later call throws as well.
    EXPECT_THROW(writer.synchronize(), FileSystemError);
}
