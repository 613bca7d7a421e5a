#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvo::test {

// A small tmpfs that only this test sees: mounted by a helper process in a
// mount namespace of its own and reached through that process's root
// (/proc/<pid>/root), so nothing is mounted where other processes look and
// the mount goes away with the helper, however the test ends. Needs root
// (CI runs as root); see unavailableReason().
class PrivateTmpfs {
public:
    // `sizeBytes` is rounded up to whole pages by the kernel.
    explicit PrivateTmpfs(qint64 sizeBytes);
    ~PrivateTmpfs();

    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

    // Why the file system could not be made; empty when it is ready.
    const QString& unavailableReason() const { return m_reason; }

    // The root of the file system, as this process reaches it.
    const QString& path() const { return m_path; }

    // Bytes that a new file can still take.
    qint64 freeBytes() const;

    // Fills the file system with a file of its own (outside any folder the
    // test uses) until exactly `leftBytes` stay free; 0 fills it completely.
    // `leftBytes` is a multiple of the page size. True on success.
    bool fillLeaving(qint64 leftBytes);

    // Frees what fillLeaving took.
    void release();

private:
    QString m_reason;
    QString m_path;
    QTemporaryDir m_mountPoint;
    std::unique_ptr<QProcess> m_holder;
};

} // namespace orvo::test
