#include "export/DriftEngine.h"

#include "model/FileDescriptor.h"
#include "model/OrvoError.h"
#include "model/Sha256Stream.h"

#include <QFile>
#include <QScopeGuard>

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

DriftExportError cannotOpen(const QString& path)
{
    return DriftExportError::missing(QStringLiteral("Cannot open ") + path + QLatin1Char('.'));
}

// One read; the count read, 0 at the end, or -errno.
ssize_t readChunk(int fd, char* buffer)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, chunkSize);
        if (count >= 0)
            return count;
        if (errno != EINTR)
            return -errno;
    }
}

// Both return false when `stop` was asked for before the end.
bool hashInline(int fd, const QString& path, Sha256Stream& digest, const std::stop_token& stop)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    for (;;) {
        if (stop.stop_requested())
            return false;
        const ssize_t count = readChunk(fd, buffer.get());
        if (count < 0)
            throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, int(-count));
        if (count == 0)
            return true;
        digest.update(buffer.get(), count);
    }
}

bool hashPipelined(int fd, const QString& path, Sha256Stream& digest, const std::stop_token& stop)
{
    struct Slot {
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(chunkSize);
        ssize_t count = 0;
    };
    // Declared before the reader so that they outlive its join.
    std::array<Slot, slotCount> ring;
    std::counting_semaphore<slotCount> freeSlots(slotCount);
    std::counting_semaphore<slotCount> filledSlots(0);
    std::atomic<bool> done = false;

    std::jthread reader([&] {
        for (size_t i = 0;; ++i) {
            freeSlots.acquire();
            if (done.load(std::memory_order_relaxed))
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
        done.store(true, std::memory_order_relaxed);
        freeSlots.release();
    });

    for (size_t i = 0;; ++i) {
        filledSlots.acquire();
        if (stop.stop_requested())
            return false;
        const Slot& slot = ring[i % slotCount];
        if (slot.count < 0)
            throw FileSystemError::fromErrno(QStringLiteral("Cannot read ") + path, int(-slot.count));
        if (slot.count == 0)
            return true;
        digest.update(slot.data.get(), slot.count);
        freeSlots.release();
    }
}

} // namespace

QString sha256(const QString& path, std::stop_token stop)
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

    Sha256Stream digest;
    // A file of a few chunks is not worth a thread.
    const bool finished = status.st_size <= off_t(slotCount * chunkSize)
        ? hashInline(file.get(), path, digest, stop)
        : hashPipelined(file.get(), path, digest, stop);
    return finished ? digest.hexDigest() : QString();
}

} // namespace orvo::DriftEngine
