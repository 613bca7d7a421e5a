#pragma once

#include "live/IdentityProbe.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

namespace orvo {

struct ActiveScanSettings {
    quint16 port = 45455;
    std::chrono::milliseconds probeTimeout{800};
    int maximumConcurrentProbes = 24;
    // Addresses (host byte order) a probe may connect to; a host it refuses
    // is passed over without a connection. Empty: any IPv4 address.
    std::function<bool(quint32 address)> permitsTarget;
};

// The probes of one active scan: a queue of hosts, at most
// `maximumConcurrentProbes` identity probes at a time, each finishing by its
// own time-out at the latest; every finished probe starts the next queued
// host. Lives on the discovery engine's thread; no locks.
class ActiveScanner : public QObject {
    Q_OBJECT
public:
    // One reply of a probe: the probed host (dotted text), the packet bytes,
    // and what `startMark` gave when that probe started.
    using Reply = std::function<void(const QString& host, const QByteArray& packet, quint64 startMark)>;

    ActiveScanner(ActiveScanSettings settings, std::function<quint64()> startMark, Reply reply,
        std::function<void()> idle, QObject* parent = nullptr);
    ~ActiveScanner() override;

    // True while hosts are queued or probes run.
    bool isScanning() const noexcept { return !m_queue.empty() || !m_probes.empty(); }
    qsizetype runningProbes() const noexcept { return qsizetype(m_probes.size()); }
    qsizetype queuedHosts() const noexcept { return qsizetype(m_queue.size()); }

    // Queues `hosts` and starts the first probes; `idle` is called once the
    // last of them has finished. Does nothing while scanning or for no hosts.
    void scan(const QStringList& hosts);
    // Empties the queue and ends every probe, without calling `idle`.
    void cancelAll();

private:
    void launchNextProbes();
    void probe(const QString& host);
    void finishProbe(quint64 id, std::optional<QByteArray> packet);

    ActiveScanSettings m_settings;
    std::function<quint64()> m_startMark;
    Reply m_reply;
    std::function<void()> m_idle;
    std::deque<QString> m_queue;
    struct Running {
        IdentityProbe* probe; // a child of this object
        QString host;
        quint64 startMark;
    };
    std::map<quint64, Running> m_probes;
    quint64 m_nextID = 0;
    bool m_launching = false;
};

} // namespace orvo
