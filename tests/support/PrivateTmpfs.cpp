/*
 * Starts a helper process that mounts a size-limited tmpfs in its own mount namespace, then fills
 * and frees that file system so that a test can run into a full disk. The constructor ends with
 * either m_path or m_reason set, and the other methods take an empty m_path to mean that nothing
 * was mounted. The destructor closes the helper's input, which ends the script and with it the
 * mount.
 */
#include "support/PrivateTmpfs.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvo::test {

namespace {

// Only a guard against a hang, so that a slow start on a busy machine is
// never taken for a failure.
constexpr int kStartMs = 60000;

// Mounts, reports, then holds the namespace until its input closes (also
// when the test process dies).
const char* const kScript = "mount -t tmpfs -o size=\"$2\",mode=0755 orvo-test \"$1\" || exit 1; "
                            "echo mounted; read _ || true";

QString fillerPath(const QString& root)
{
    return root + QStringLiteral("/.filler");
}

} // namespace

PrivateTmpfs::PrivateTmpfs(qint64 sizeBytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("needs root: a tmpfs is mounted in a private mount namespace");
        return;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("mount")).isEmpty()) {
        m_reason = QStringLiteral("unshare or mount is not installed");
        return;
    }
    if (!m_mountPoint.isValid()) {
        m_reason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    m_holder = std::make_unique<QProcess>();
    // With the channels merged, the error text of a failed mount ends up in `output` and so in
    // m_reason.
    m_holder->setProcessChannelMode(QProcess::MergedChannels);
    // After the script, sh takes "orvo-tmpfs" as $0, the mount point as $1 and the size as $2.
    m_holder->start(unshare,
        {"--mount", "--propagation", "private", "sh", "-c", kScript, "orvo-tmpfs", m_mountPoint.path(),
            QString::number(sizeBytes)});
    QByteArray output;
    QDeadlineTimer deadline(kStartMs);
    // The output is collected because the word may arrive in pieces. A failed mount exits the
    // script, which ends the loop through NotRunning.
    while (!output.contains("mounted\n")) {
        if (deadline.hasExpired() || m_holder->state() == QProcess::NotRunning) {
            m_reason = QStringLiteral("cannot mount a tmpfs in a private mount namespace: ")
                + QString::fromLocal8Bit(output + m_holder->readAll()).trimmed();
            return;
        }
        m_holder->waitForReadyRead(100);
        output += m_holder->readAll();
    }
    const QString path = QStringLiteral("/proc/%1/root%2").arg(m_holder->processId()).arg(m_mountPoint.path());
    // Never fill anything but the file system made here.
    struct statfs info { };
    // One block of slack allows for rounding up: with 4096-byte pages, 10000 bytes become 12288,
    // within 14096.
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0 || info.f_type != TMPFS_MAGIC
        || qint64(info.f_blocks) * qint64(info.f_bsize) > sizeBytes + qint64(info.f_bsize)) {
        m_reason = QStringLiteral("the private tmpfs is not where it was mounted");
        return;
    }
    m_path = path;
}

PrivateTmpfs::~PrivateTmpfs()
{
    if (!m_holder)
        return;
    m_holder->closeWriteChannel();
    if (!m_holder->waitForFinished(kStartMs)) {
        m_holder->kill();
        m_holder->waitForFinished(kStartMs);
    }
}

qint64 PrivateTmpfs::freeBytes() const
{
    struct statvfs info { };
    if (m_path.isEmpty() || ::statvfs(QFile::encodeName(m_path).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool PrivateTmpfs::fillLeaving(qint64 leftBytes)
{
    if (m_path.isEmpty())
        return false;
    const int fd
        = ::open(QFile::encodeName(fillerPath(m_path)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray zeros(65536, '\0');
    bool ok = true;
    // The free space is read again after each write: 163840 free and 4096 to leave gives writes of
    // 65536, 65536 and 28672.
    for (qint64 need = freeBytes() - leftBytes; need > 0; need = freeBytes() - leftBytes) {
        const ssize_t written = ::write(fd, zeros.constData(), size_t(std::min<qint64>(need, zeros.size())));
        if (written <= 0) {
            ok = written < 0 && errno == ENOSPC && leftBytes == 0;
            break;
        }
    }
    ::close(fd);
    // Also catches a file system that had less than `leftBytes` free from the start, where the
    // loop writes nothing.
    return ok && freeBytes() == leftBytes;
}

void PrivateTmpfs::release()
{
    if (!m_path.isEmpty())
        QFile::remove(fillerPath(m_path));
}

} // namespace orvo::test
