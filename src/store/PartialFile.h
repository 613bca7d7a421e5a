#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The partial file of one download, open for writing (and reading back
// what it holds). Every failure throws FileSystemError with the system's
// reason; the descriptor is closed when the object goes.
class PartialFile {
public:
    // Opens `path` for writing, creating it empty when it does not exist.
    explicit PartialFile(const QString& path);
    ~PartialFile();

    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&&) = delete;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const QString& path() const { return m_path; }
    qint64 size() const;
    void seekToEnd();
    // Writes all of `data` at `offset`, wherever the write position is.
    void writeAt(qint64 offset, const char* data, qint64 length);
    // Reads up to `length` bytes at `offset`; fewer only at the end of the file.
    qint64 readAt(qint64 offset, char* data, qint64 length) const;
    // Flushes the written bytes to the disk.
    void synchronize();
    // Flushes the written bytes and what reading them back needs (not the
    // time stamps).
    void synchronizeData();
    // Starts writing `length` bytes from `offset` to the disk without
    // waiting for them, so that a later synchronize() has less left to do.
    // Only a hint: nothing is reported.
    void startWriteback(qint64 offset, qint64 length) const;
    void truncate(qint64 length);

private:
    QString m_path;
    int m_fd = -1;
};

// The longest file name (in bytes) the file system of `folder` takes.
qint64 fileNameLimit(const QString& folder);

} // namespace orvo
