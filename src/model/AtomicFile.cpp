#include "model/AtomicFile.h"

#include "model/FileDescriptor.h"
#include "model/ModelLogging.h"
#include "model/OrvoError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::atomic {

namespace {

const QByteArray temporarySuffix = QByteArrayLiteral(".tmp");

// The file a replacement really writes. As QSaveFile does, a link is
// followed (up to a sane depth), so that it stays a link to the new file.
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    int depth = 40;
    while (info.isSymLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

// The folder of the file, opened, and the file's own name in it: every step
// works relative to the folder, so that all of them meet the same folder.
struct Target {
    FileDescriptor folder;
    QByteArray name;
    QByteArray temporary;
};

// Fails with the errno value of the first failing call.
std::optional<Target> openTarget(const QString& path, int& error)
{
    const QFileInfo info(resolvedTarget(path));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    // A NUL would make the system calls act on a shorter path.
    if (name.isEmpty() || name.contains('\0') || folder.contains('\0')) {
        error = EINVAL;
        return std::nullopt;
    }
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) {
        error = errno;
        return std::nullopt;
    }
    return Target{std::move(fd), name, name + temporarySuffix};
}

int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing would never finish.
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// Every byte in the file and on the disk, with the old file's permissions.
int fillAndFlush(int fd, const QByteArray& bytes, std::optional<mode_t> mode)
{
    if (mode && ::fchmod(fd, *mode) != 0)
        return errno;
    if (const int error = writeAll(fd, bytes))
        return error;
    if (::fsync(fd) != 0)
        return errno;
    return 0;
}

void removeTemporary(const Target& target)
{
    ::unlinkat(target.folder.get(), target.temporary.constData(), 0);
}

// The file system cannot make or name an unnamed file here; the named way
// is taken instead.
constexpr int unsupported = -1;

// Writes the new file unnamed (O_TMPFILE), so that a crash or a full disk
// while it is written leaves nothing behind, and names it only once it is
// complete and on the disk.
int writeUnnamed(const Target& target, const QByteArray& bytes, std::optional<mode_t> mode)
{
    FileDescriptor file(::openat(target.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? unsupported : errno;
    if (const int error = fillAndFlush(file.get(), bytes, mode))
        return error;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    for (int attempt = 0;; ++attempt) {
        if (::linkat(AT_FDCWD, self.constData(), target.folder.get(), target.temporary.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            break;
        // Left by an interrupted replacement, and complete: it goes.
        if (errno == EEXIST && attempt == 0) {
            removeTemporary(target);
            continue;
        }
        // No /proc: naming by descriptor needs a privilege most users lack.
        if (errno == ENOENT
            && ::linkat(file.get(), "", target.folder.get(), target.temporary.constData(), AT_EMPTY_PATH) == 0)
            break;
        return errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP ? unsupported : errno;
    }
    if (file.close() != 0) {
        const int error = errno;
        removeTemporary(target);
        return error;
    }
    return 0;
}

// Writes the new file under the temporary name from the start, for file
// systems without unnamed files.
int writeNamed(const Target& target, const QByteArray& bytes, std::optional<mode_t> mode)
{
    removeTemporary(target);
    FileDescriptor file(::openat(
        target.folder.get(), target.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return errno;
    int error = fillAndFlush(file.get(), bytes, mode);
    if (file.close() != 0 && error == 0)
        error = errno;
    if (error)
        removeTemporary(target);
    return error;
}

[[noreturn]] void fail(const QString& path, int error)
{
    throw FileSystemError::fromErrno(QStringLiteral("Could not write \"%1\"").arg(path), error);
}

} // namespace

void replaceFile(const QString& path, const QByteArray& bytes)
{
    int error = 0;
    const std::optional<Target> target = openTarget(path, error);
    if (!target)
        fail(path, error);
    const int folder = target->folder.get();

    std::optional<mode_t> mode;
    struct stat existing { };
    if (::fstatat(folder, target->name.constData(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
        // As QSaveFile: a file the user made read-only is not replaced.
        if (::faccessat(folder, target->name.constData(), W_OK, AT_EACCESS) != 0)
            fail(path, errno);
        mode = existing.st_mode & 07777;
    }

    error = writeUnnamed(*target, bytes, mode);
    if (error == unsupported)
        error = writeNamed(*target, bytes, mode);
    if (error)
        fail(path, error);

    if (::renameat(folder, target->temporary.constData(), folder, target->name.constData()) != 0) {
        error = errno;
        removeTemporary(*target);
        fail(path, error);
    }
    // Without this the rename may not survive a power cut, and the next
    // start would find the old file (or, for a first save, none).
    if (::fsync(folder) != 0) {
        error = errno;
        qCWarning(lcModel) << "The new file is in place, but its folder could not be flushed:" << path
                           << std::strerror(error);
        throw FileSystemError::fromErrno(
            QStringLiteral("Could not flush the folder of \"%1\" to the disk").arg(path), error);
    }
}

QString temporaryPath(const QString& path)
{
    return resolvedTarget(path) + QString::fromLatin1(temporarySuffix);
}

bool removeLeftover(const QString& path)
{
    int error = 0;
    const std::optional<Target> target = openTarget(path, error);
    if (!target)
        return false;
    struct stat status { };
    if (::fstatat(target->folder.get(), target->temporary.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || S_ISDIR(status.st_mode))
        return false;
    if (::unlinkat(target->folder.get(), target->temporary.constData(), 0) != 0)
        return false;
    qCDebug(lcModel) << "Removed the temporary file of an interrupted save:" << temporaryPath(path);
    return true;
}

void syncFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (native.contains('\0'))
        throw FileSystemError::fromErrno(QStringLiteral("Could not flush the folder \"%1\"").arg(folder), EINVAL);
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen() || ::fsync(fd.get()) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("Could not flush the folder \"%1\"").arg(folder), errno);
}

} // namespace orvo::atomic
