#pragma once

#include "transfer/ConnectTarget.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace orvo {

// Where connections to each discovered host name and port go: discovery
// records the address it last resolved for a service, and the phone sessions
// look it up for every request they send, so a phone whose address changes
// is reached at its new one. Hosts without an entry are connected to by
// name. Safe to use from any thread.
class ResolvedAddressBook {
public:
    // The book that discovery and the paired sessions of this process share.
    static std::shared_ptr<ResolvedAddressBook> shared();

    // Replaces what is known for host:port; without a target, connections
    // to it go by name again.
    void record(const QString& host, int port, const std::optional<ConnectTarget>& target);
    std::optional<ConnectTarget> find(const QString& host, int port) const;

private:
    static QString key(const QString& host, int port);

    mutable std::mutex m_mutex;
    QHash<QString, ConnectTarget> m_targets;
};

} // namespace orvo
