/*
 * Checks DriftEngine::sha256 on real files: its result against Qt hashing the same bytes in one
 * call, and its refusals against exact messages. The last test needs no file and checks how a
 * stored digest is compared with a computed one. Each file test writes into its own QTemporaryDir,
 * so its paths are valid only while that object lives.
 */
#include "support/Printing.h"

#include "export/DriftEngine.h"
#include "model/DigestText.h"
#include "model/OrvoError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvo {
namespace {

// Gives the same bytes on each run, without a repeating block, so a chunk that is lost, doubled or
// out of order changes the digest.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The start must not be zero: shifts and exclusive-ors of zero stay zero, and the whole buffer
    // would be zeros.
    quint32 state = 0x9e3779b9u;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    return bytes;
}

// The file is closed when the function returns, so the written bytes are flushed before a caller
// opens the path. The checks don't stop the test; the path comes back even when writing failed.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QString expectedDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Passes only for a DriftExportError; an exception of another type leaves the function and fails
// the test.
void expectMissing(const QString& path, const QString& message)
{
    try {
        DriftEngine::sha256(path);
        ADD_FAILURE() << "no error for " << path.toStdString();
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.kind(), DriftExportError::Kind::missing);
        EXPECT_EQ(error.description(), message);
    }
}

TEST(FileDigest, EmptyFileGivesTheDigestOfEmptyInput)
{
    QTemporaryDir dir;
    EXPECT_EQ(DriftEngine::sha256(writeFile(dir, "empty", {})),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Sizes around the read size, and files long enough to be read on the
// worker thread in many chunks, ending inside and at a chunk boundary.
TEST(FileDigest, MatchesOneShotHashingAtEverySize)
{
    QTemporaryDir dir;
    constexpr qsizetype MiB = 1 << 20;
    for (const qsizetype size : {qsizetype(1), MiB - 1, MiB, MiB + 1, 4 * MiB, 4 * MiB + 1, 9 * MiB + 12345, 8 * MiB}) {
        const QByteArray bytes = patterned(size);
        const QString digest = DriftEngine::sha256(writeFile(dir, QString::number(size), bytes));
        EXPECT_EQ(digest, expectedDigest(bytes)) << size;
        EXPECT_EQ(digest, digest.toLower());
        // SHA-256 gives 32 bytes, written as two hex digits each.
        EXPECT_EQ(digest.size(), 64);
    }
}

TEST(FileDigest, PathsThatAreNoReadableFileAreMissingNeverEmptyInput)
{
    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("caméra 1/no such file.mov"));
    expectMissing(odd, QStringLiteral("Cannot open ") + odd + QLatin1Char('.'));
    // Open succeeds on a folder, but it has no content to hash.
    expectMissing(dir.path(), QStringLiteral("Cannot open ") + dir.path() + QLatin1Char('.'));
    expectMissing(QStringLiteral("/dev/null"), QStringLiteral("Cannot open /dev/null."));
    // A named pipe without a writer: refused at once, not waited on.
    const QString pipe = dir.filePath(QStringLiteral("pipe.mov"));
    // Stops the test on failure, because a path without a pipe would be refused as absent and
    // prove nothing about pipes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    expectMissing(pipe, QStringLiteral("Cannot open ") + pipe + QLatin1Char('.'));
    const QString real = writeFile(dir, "real", "x");
    // Read as a C string this path ends at the NUL and names the existing file "real", whose
    // digest would then be returned for a path that does not exist.
    const QString withNul = real + QChar(0) + QStringLiteral("tail");
    expectMissing(withNul, QStringLiteral("Cannot open ") + withNul + QLatin1Char('.'));
}

TEST(FileDigest, StoredDigestsMatchInTheirNormalisedForm)
{
    const QString computed = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const QString upper = computed.toUpper();
    // Pairs of digits with a colon between them and none in front: "E3:B0:C4" and so on.
    QString colons;
    for (qsizetype i = 0; i < upper.size(); i += 2)
        colons += (i ? QStringLiteral(":") : QString()) + upper.mid(i, 2);
    // The same digits as full-width characters: '3' becomes U+FF13 and 'E' becomes U+FF25. This
    // works because the upper-case digest holds only 0-9 and A-F.
    QString fullWidth;
    for (const QChar c : upper)
        fullWidth += c.isDigit() ? QChar(0xFF10 + (c.unicode() - '0')) : QChar(0xFF21 + (c.unicode() - 'A'));

    struct Case {
        QString stored;
        bool matches;
    };
    // Separators, case and width may differ, but the digits may not: one digit short, a last digit
    // of 0 instead of 5, one digit too many, a prefix or no text at all must not match.
    const Case cases[] = {
        {computed, true},
        {upper, true},
        {colons, true},
        {QStringLiteral(" ") + computed.left(32) + QStringLiteral("-\n") + computed.mid(32) + QStringLiteral("\t\n"),
            true},
        {fullWidth, true},
        {computed.left(63), false},
        {computed.left(63) + QLatin1Char('0'), false},
        {computed + QLatin1Char('0'), false},
        {QStringLiteral("sha256:") + computed, false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest::storedMatchesComputed(c.stored, computed), c.matches) << c.stored.toStdString();

    EXPECT_EQ(digest::normalized(QStringLiteral("AB:cd-EF 01\n")), "abcdef01");
    EXPECT_EQ(digest::normalized(QString()), QString());
}

} // namespace
} // namespace orvo
