#include "store/StorageFiles.h"

#include "model/FileDescriptor.h"
#include "model/OrvoError.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::storage {

void createFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    if (error)
        throw FileSystemError(QStringLiteral("Could not create the folder \"%1\": %2")
                                  .arg(path, QString::fromLocal8Bit(error.message())));
}

QByteArray readWholeFile(const QString& path)
{
    const auto failed = [&](int error) {
        return FileSystemError::fromErrno(QStringLiteral("Could not read \"%1\"").arg(path), error);
    };
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        throw failed(ENOENT);
    // Non-blocking: opening a named pipe would otherwise wait for a writer
    // forever (and a start-up with it). A regular file ignores the flag.
    const FileDescriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        throw failed(errno);
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        throw failed(errno);
    // A pipe, device or folder is no document, and might never end.
    if (!S_ISREG(status.st_mode))
        throw FileSystemError(QStringLiteral("Could not read \"%1\": it is not a regular file").arg(path));
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw failed(errno);
        }
        if (count == 0)
            return bytes;
        bytes.append(buffer, qsizetype(count));
    }
}

namespace {

// rename(2) that fails instead of replacing an existing target.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link also refuses an
    // existing target (files only).
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

void moveWithoutReplacing(const QString& from, const QString& to)
{
    if (const int error = renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)))
        throw FileSystemError::fromErrno(QStringLiteral("Could not move \"%1\" to \"%2\"").arg(from, to), error);
}

QString moveAside(const QString& path, const QString& target)
{
    const QByteArray from = QFile::encodeName(path);
    int lastError = 0;
    for (int attempt = 1; attempt <= 9; ++attempt) {
        const QString candidate = attempt == 1 ? target : target + QLatin1Char('-') + QString::number(attempt);
        lastError = renameNoReplace(from, QFile::encodeName(candidate));
        if (lastError == 0)
            return candidate;
        if (lastError != EEXIST)
            break;
    }
    throw FileSystemError::fromErrno(QStringLiteral("Could not move \"%1\" aside").arg(path), lastError);
}

} // namespace orvo::storage
