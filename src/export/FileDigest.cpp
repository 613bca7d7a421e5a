#include "export/DriftEngine.h"

#include "model/FileDescriptor.h"
#include "model/OrvoError.h"

#include <QFile>
#include <QScopeGuard>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <semaphore>
#include <thread>

namespace orvo::DriftEngine {

namespace {

// Reads are made on a worker thread into a small ring of buffers while the
// calling thread hashes the previous ones, so copying from the page cache
// overlaps with hashing, which alone then bounds the speed (measured in
// bench/sha256: 1 MiB chunks in a ring of four were fastest). Memory stays
// at four chunks whatever the file size.
constexpr size_t chunkSize = size_t(1) << 20;
constexpr int slotCount = 4;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

DriftExportError cannotOpen(const QString& path)
{
    return DriftExportError::missing(QStringLiteral("Cannot open ") + path + QLatin1Char('.'));
}

DriftExportError hashFailed()
{
    return DriftExportError::invalid(QStringLiteral("Hash read failed."));
}

// One read; the count read, 0 at the end, or -errno.
ssize_t readChunk(int fd, unsigned char* buffer)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, chunkSize);
        if (count >= 0)
            return count;
        if (errno != EINTR)
            return -errno;
    }
}

void hashInline(int fd, const QString& path, EVP_MD_CTX* context)
{
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
    for (;;) {
        const ssize_t count = readChunk(fd, buffer.get());
        if (count < 0)
            throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, int(-count));
        if (count == 0)
            return;
        if (EVP_DigestUpdate(context, buffer.get(), size_t(count)) != 1)
            throw hashFailed();
    }
}

void hashPipelined(int fd, const QString& path, EVP_MD_CTX* context)
{
    struct Slot {
        std::unique_ptr<unsigned char[]> data = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
        ssize_t count = 0;
    };
    // Declared before the reader so that they outlive its join.
    std::array<Slot, slotCount> ring;
    std::counting_semaphore<slotCount> freeSlots(slotCount);
    std::counting_semaphore<slotCount> filledSlots(0);
    std::atomic<bool> stop = false;

    std::jthread reader([&] {
        for (size_t i = 0;; ++i) {
            freeSlots.acquire();
            if (stop.load(std::memory_order_relaxed))
                return;
            Slot& slot = ring[i % slotCount];
            slot.count = readChunk(fd, slot.data.get());
            filledSlots.release();
            if (slot.count <= 0)
                return;
        }
    });
    // Lets the reader leave however the hashing ends.
    const auto stopReader = qScopeGuard([&] {
        stop.store(true, std::memory_order_relaxed);
        freeSlots.release();
    });

    for (size_t i = 0;; ++i) {
        filledSlots.acquire();
        const Slot& slot = ring[i % slotCount];
        if (slot.count < 0)
            throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, int(-slot.count));
        if (slot.count == 0)
            return;
        if (EVP_DigestUpdate(context, slot.data.get(), size_t(slot.count)) != 1)
            throw hashFailed();
        freeSlots.release();
    }
}

} // namespace

QString sha256(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // A NUL would silently name a different, shorter path.
    if (native.isEmpty() || native.contains('\0'))
        throw cannotOpen(path);

    // Non-blocking, because opening a named pipe would otherwise wait for a
    // writer forever; a regular file ignores the flag.
    FileDescriptor file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        throw cannotOpen(path);
    struct stat status { };
    // Only regular files: a folder would read as an error or as empty input,
    // a device or pipe might never end.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw cannotOpen(path);
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw hashFailed();

    // A file of a few chunks is not worth a thread.
    if (status.st_size <= off_t(slotCount * chunkSize))
        hashInline(file.get(), path, context.get());
    else
        hashPipelined(file.get(), path, context.get());

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length != 32)
        throw hashFailed();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace orvo::DriftEngine
