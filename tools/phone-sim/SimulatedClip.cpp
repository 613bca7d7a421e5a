/*
 * Describes media clips and delivers their bytes from any offset, either computed from a seed or
 * read from a file on disk. Both factories fill in the name, size and source first and hash last,
 * because the digest is taken through the same read that later callers use. An empty path is what
 * selects generated content. Reading changes nothing in the clip, and each file read opens its own
 * descriptor.
 */
#include "SimulatedClip.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUuid>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvo::phonesim {

namespace {

// The result depends on x alone, so any word of the content can be computed without the words
// before it. Unsigned arithmetic wraps by definition, so large seeds are fine.
quint64 splitmix64(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The handle owns two things, the descriptor and the heap int that holds it, and both are released
// here.
struct FileCloser {
    void operator()(const int* fd) const
    {
        ::close(*fd);
        delete fd;
    }
};
using FileHandle = std::unique_ptr<int, FileCloser>;

FileHandle openForReading(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("phone simulator: cannot open " + path.toStdString());
    return FileHandle(new int(fd));
}

// A stable clip id derived from the name, so that catalogs repeat across runs.
QString clipIdFor(const QString& fileName, qint64 sizeBytes)
{
    const QByteArray digest
        = QCryptographicHash::hash((fileName + QString::number(sizeBytes)).toUtf8(), QCryptographicHash::Sha256);
    // A UUID takes 16 bytes, so only the first half of the 32-byte digest is used. The seed and
    // the content play no part in the id.
    return QUuid::fromRfc4122(digest.left(16)).toString(QUuid::WithoutBraces).toUpper();
}

QString hexDigest(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString digestOf(const SimulatedClip& clip)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::vector<char> buffer(4 << 20);
    for (qint64 offset = 0; offset < clip.sizeBytes;) {
        // Clipping the last chunk keeps the 'X' padding of read out of the digest: 5 MiB is hashed
        // as 4 MiB and then 1 MiB.
        const qint64 n = std::min<qint64>(qint64(buffer.size()), clip.sizeBytes - offset);
        clip.read(offset, buffer.data(), n);
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(n));
        offset += n;
    }
    return hexDigest(context.get());
}

} // namespace

void fillGeneratedBytes(quint64 seed, qint64 offset, char* out, qint64 length)
{
    // Byte i of the content is byte (i % 8) of splitmix64(seed + i / 8).
    qint64 word = offset / 8;
    // Offset 13 with length 10 gives word 1 and skip 5: 3 bytes come from word 1, then 7 from the
    // start of word 2.
    qint64 skip = offset % 8;
    while (length > 0) {
        const quint64 value = splitmix64(seed + quint64(word));
        const qint64 n = std::min<qint64>(8 - skip, length);
        std::memcpy(out, reinterpret_cast<const char*>(&value) + skip, size_t(n));
        out += n;
        length -= n;
        skip = 0;
        ++word;
    }
}

SimulatedClip SimulatedClip::generated(const QString& fileName, qint64 sizeBytes, quint64 seed)
{
    SimulatedClip clip;
    clip.clipId = clipIdFor(fileName, sizeBytes);
    clip.fileName = fileName;
    clip.sizeBytes = sizeBytes;
    clip.seed = seed;
    clip.sha256 = digestOf(clip);
    return clip;
}

SimulatedClip SimulatedClip::fromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw std::runtime_error("phone simulator: not a file: " + path.toStdString());
    SimulatedClip clip;
    clip.fileName = info.fileName();
    clip.sizeBytes = info.size();
    clip.clipId = clipIdFor(clip.fileName, clip.sizeBytes);
    // An absolute path keeps later reads independent of the working directory.
    clip.path = info.absoluteFilePath();
    clip.sha256 = digestOf(clip);
    return clip;
}

void SimulatedClip::read(qint64 offset, char* out, qint64 length) const
{
    // With 100 bytes of content, offset 90 and length 20 give 10 real bytes and 10 of padding.
    // Offset 150 gives -50, clamped to 0, so the whole reply is padding.
    const qint64 inside = std::clamp<qint64>(sizeBytes - offset, 0, length);
    if (inside > 0) {
        if (path.isEmpty()) {
            fillGeneratedBytes(seed, offset, out, inside);
        } else {
            const FileHandle fd = openForReading(path);
            qint64 done = 0;
            while (done < inside) {
                const ssize_t n = ::pread(*fd, out + done, size_t(inside - done), off_t(offset + done));
                // pread may return less than asked, hence the loop. Zero means that the file is
                // now shorter than the recorded size.
                if (n <= 0)
                    throw std::runtime_error("phone simulator: cannot read " + path.toStdString());
                done += n;
            }
        }
    }
    std::memset(out + inside, 'X', size_t(length - inside));
}

} // namespace orvo::phonesim
