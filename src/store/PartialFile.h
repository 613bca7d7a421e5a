#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The partial file of one download, open for appending (and reading back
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
    void append(const char* data, qint64 length);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Reads up to `length` bytes at `offset`; fewer only at the end of the file.
    qint64 readAt(qint64 offset, char* data, qint64 length) const;
    // Flushes the written bytes to the disk.
    void synchronize();
    void truncate(qint64 length);

private:
    QString m_path;
    int m_fd = -1;
};

// The longest file name (in bytes) the file system of `folder` takes.
qint64 fileNameLimit(const QString& folder);

} // namespace orvo
