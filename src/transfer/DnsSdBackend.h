#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvo {

// One report of a browser: a service instance as seen on one network
// interface and protocol. A DNS-SD implementation reports the same service
// once for every interface and protocol it sees it on.
struct DnsSdService {
    QString name;
    QString type; // with its trailing dot, "_orvo._tcp."
    QString domain; // with its trailing dot, "local."
    int interfaceIndex = 0;
    int protocol = 0;

    friend bool operator==(const DnsSdService&, const DnsSdService&) = default;
};

// One address that the service's host name resolved to, with the interface
// it was seen on (what a link-local address needs to be reached).
struct DnsSdAddress {
    QString address; // numeric: "10.0.0.7", "fe80::1"
    int interfaceIndex = 0;

    friend bool operator==(const DnsSdAddress&, const DnsSdAddress&) = default;
};

// What resolving a service yields.
struct DnsSdResolution {
    std::optional<QString> hostName;
    int port = 0; // below 1 when there is none
    // The TXT record's strings as received; absent when there is no record.
    std::optional<QList<QByteArray>> txtRecord;
    // The host name's addresses known so far; may be empty.
    QList<DnsSdAddress> addresses;
};

// A running browse or resolve. Destroying it stops the operation; none of its
// callbacks runs afterwards. It may be destroyed from inside its own callback.
class DnsSdOperation {
public:
    virtual ~DnsSdOperation() = default;
};

// The DNS-SD operations that discovery needs. Callbacks run on the thread
// that owns the backend, each in a turn of the event loop of its own, never
// from inside browse(), resolve() or an operation's destructor.
class DnsSdBackend {
public:
    enum class BrowseEvent { found, removed };
    using BrowseCallback = std::function<void(BrowseEvent, const DnsSdService&)>;
    // Called with nothing when the resolution failed. A resolution may
    // succeed more than once (when the service's data changes).
    using ResolveCallback = std::function<void(const std::optional<DnsSdResolution>&)>;

    virtual ~DnsSdBackend() = default;

    // `type` and `domain` with their trailing dots.
    virtual std::unique_ptr<DnsSdOperation> browse(const QString& type, const QString& domain, BrowseCallback callback)
        = 0;
    // Resolves the service on the interface it was reported on, with the
    // host's addresses of each family as found over that family's protocol.
    virtual std::unique_ptr<DnsSdOperation> resolve(const DnsSdService& service, ResolveCallback callback) = 0;
};

} // namespace orvo
