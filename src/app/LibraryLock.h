#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace orvo {

// Keeps one Orvo per library: a lock file in the support folder, held from
// start-up until this object goes. Two processes on one library would each
// save their own copy over the other's edits. A lock left by a process that
// no longer runs (killed, crashed) is taken over; one held by a running Orvo
// is not, however long it has been held. Main thread.
class LibraryLock {
public:
    enum class State {
        held,
        heldByAnother,
        // The lock file could not be made (an unwritable or unusable
        // folder): the store reports its own failures on such a folder.
        unavailable,
    };

    // What a second start tells the user.
    static inline const QString alreadyRunningText = QStringLiteral("Orvo is already running.");
    static inline const QString fileName = QStringLiteral("orvo.lock");

    // Creates `supportFolder` when missing and tries the lock once.
    explicit LibraryLock(const QString& supportFolder);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    State state() const { return m_state; }
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_file;
    State m_state = State::unavailable;
};

} // namespace orvo
