/*
 * Tries the library's lock once, in the constructor, and records the outcome as a state that stays
 * fixed. The QLockFile member holds the lock until it is destroyed.
 */
#include "app/LibraryLock.h"

#include "app/AppLogging.h"

#include <QDir>
#include <QLockFile>

namespace orvo {

LibraryLock::LibraryLock(const QString& supportFolder)
    : m_path(supportFolder + QLatin1Char('/') + fileName), m_file(std::make_unique<QLockFile>(m_path))
{
    // Only a dead holder makes a lock stale: an Orvo runs for days.
    m_file->setStaleLockTime(0);
    if (!QDir().mkpath(supportFolder)) {
        qCWarning(lcApp) << "Could not create the library folder" << supportFolder
                         << "- a second Orvo on it would not be noticed.";
        return;
    }
    // A zero timeout means no waiting for another holder.
    if (m_file->tryLock(0)) {
        m_state = State::held;
        return;
    }
    if (m_file->error() == QLockFile::LockFailedError) {
        m_state = State::heldByAnother;
        return;
    }
    qCWarning(lcApp) << "Could not lock the library at" << m_path << "- a second Orvo on it would not be noticed.";
}

// Defined here because the header only forward-declares QLockFile.
LibraryLock::~LibraryLock() = default;

} // namespace orvo
