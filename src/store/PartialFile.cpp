/*
 * Wraps one file descriptor and reports failures as FileSystemError, except when closing and in
 * the writeback hint. Reads and writes give their own offsets through pread and pwrite, so they
 * neither use nor move the file position that seekToEnd and truncate set. Opening, reading and
 * writing are repeated when a signal interrupts them.
 */
#include "store/PartialFile.h"

#include "model/OrvoError.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

// The caller passes `errnum` in, as building the message could overwrite errno.
[[noreturn]] void fail(const QString& what, const QString& path, int errnum)
{
    throw FileSystemError::fromErrno(QStringLiteral("%1 \"%2\"").arg(what, path), errnum);
}

} // namespace

PartialFile::PartialFile(const QString& path) : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    do {
        // Without O_TRUNC, bytes from an earlier download stay and size() reports them.
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        fail(QStringLiteral("Cannot open"), path, errno);
}

PartialFile::PartialFile(PartialFile&& other) noexcept : m_path(std::move(other.m_path)), m_fd(other.m_fd)
{
    // Keeps the moved-from object's destructor from closing the descriptor now owned here.
    other.m_fd = -1;
}

PartialFile::~PartialFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing errors change nothing for the download
}

qint64 PartialFile::size() const
{
    struct stat info { };
    if (::fstat(m_fd, &info) != 0)
        fail(QStringLiteral("Cannot read the size of"), m_path, errno);
    return static_cast<qint64>(info.st_size);
}

void PartialFile::seekToEnd()
{
    if (::lseek(m_fd, 0, SEEK_END) < 0)
        fail(QStringLiteral("Cannot seek in"), m_path, errno);
}

void PartialFile::writeAt(qint64 offset, const char* data, qint64 length)
{
    while (length > 0) {
        // pwrite may take less than asked: if 6 of 10 bytes go in, the next round writes 4 at
        // offset + 6.
        const ssize_t written = ::pwrite(m_fd, data, static_cast<size_t>(length), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Cannot write"), m_path, errno);
        }
        data += written;
        offset += written;
        length -= written;
    }
}

qint64 PartialFile::readAt(qint64 offset, char* data, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t count = ::pread(m_fd, data + done, static_cast<size_t>(length - done), off_t(offset + done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Cannot read"), m_path, errno);
        }
        // Zero means end of file: 20 bytes asked at offset 90 of a 100-byte file return 10.
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

void PartialFile::synchronize()
{
    if (::fsync(m_fd) != 0)
        fail(QStringLiteral("Cannot flush"), m_path, errno);
}

void PartialFile::synchronizeData()
{
    if (::fdatasync(m_fd) != 0)
        fail(QStringLiteral("Cannot flush"), m_path, errno);
}

void PartialFile::startWriteback(qint64 offset, qint64 length) const
{
    ::sync_file_range(m_fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
}

void PartialFile::truncate(qint64 length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        fail(QStringLiteral("Cannot truncate"), m_path, errno);
    // ftruncate leaves the position where it was, possibly past the new end.
    seekToEnd();
}

qint64 fileNameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 both on failure and when there is no fixed limit; 255 stands in for
    // either.
    return limit > 0 ? limit : 255;
}

} // namespace orvo
