#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The partial file of one download, open for appending. Every failure
// throws FileSystemError with the system's reason; the descriptor is closed
// when the object goes.
class PartialFile {
public:
    // Opens `path` for writing, creating it empty when it does not exist.
    explicit PartialFile(const QString& path);
    ~PartialFile();

    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    qint64 size() const;
    void seekToEnd();
    void append(const QByteArray& bytes);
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
