#include "model/Sha256Stream.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvo;

namespace {

QString oneShot(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Whatever the pieces, and however often the digest is read on the way, it
// is the digest of everything fed so far.
TEST(Sha256Stream, PiecesAndReadsOnTheWayGiveTheWholeInputsDigest)
{
    const QByteArray input = QByteArray("The quick brown fox jumps over the lazy dog.").repeated(3000);
    for (const qsizetype piece :
        {qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65), qsizetype(4096), input.size()}) {
        Sha256Stream stream;
        EXPECT_EQ(stream.hexDigest(), oneShot({}));
        for (qsizetype at = 0; at < input.size(); at += piece) {
            const qsizetype length = std::min(piece, input.size() - at);
            stream.update(input.constData() + at, length);
            if (at == 0) {
                EXPECT_EQ(stream.hexDigest(), oneShot(input.left(length))) << piece;
            }
        }
        // Nothing and negative lengths add nothing.
        stream.update(input.constData(), 0);
        stream.update(input.constData(), -5);
        EXPECT_EQ(stream.hexDigest(), oneShot(input)) << piece;
        EXPECT_EQ(stream.hexDigest(), oneShot(input)) << piece;
    }
}

} // namespace
