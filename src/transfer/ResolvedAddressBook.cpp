/*
 * Remembers, per host and port, where to connect; one mutex guards the table, so recording and
 * lookup may run on different threads.
 */
#include "transfer/ResolvedAddressBook.h"

namespace orvo {

std::shared_ptr<ResolvedAddressBook> ResolvedAddressBook::shared()
{
    static const auto book = std::make_shared<ResolvedAddressBook>();
    return book;
}

// "Cam.local" with 443 gives "cam.local:443".
QString ResolvedAddressBook::key(const QString& host, int port)
{
    // Host names compare without regard to case (RFC 4343).
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

void ResolvedAddressBook::record(const QString& host, int port, const std::optional<ConnectTarget>& target)
{
    std::lock_guard lock(m_mutex);
    // No target forgets the entry, so the session connects by the URL's own host again.
    if (target)
        m_targets.insert(key(host, port), *target);
    else
        m_targets.remove(key(host, port));
}

std::optional<ConnectTarget> ResolvedAddressBook::find(const QString& host, int port) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_targets.constFind(key(host, port));
    if (found == m_targets.constEnd())
        return std::nullopt;
    // Copied before the lock is released, so a later record cannot alter it.
    return *found;
}

} // namespace orvo
