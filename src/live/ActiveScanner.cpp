#include "live/ActiveScanner.h"

namespace orvo {

ActiveScanner::ActiveScanner(ActiveScanSettings settings, std::function<quint64()> startMark, Reply reply,
    std::function<void()> idle, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_startMark(std::move(startMark)), m_reply(std::move(reply)),
      m_idle(std::move(idle))
{ }

ActiveScanner::~ActiveScanner()
{
    cancelAll();
}

void ActiveScanner::scan(const QStringList& hosts)
{
    if (isScanning() || hosts.isEmpty())
        return;
    m_queue.assign(hosts.begin(), hosts.end());
    launchNextProbes();
}

void ActiveScanner::cancelAll()
{
    m_queue.clear();
    auto probes = std::move(m_probes);
    m_probes.clear();
    for (auto& [id, running] : probes) {
        running.probe->cancel();
        running.probe->deleteLater();
    }
}

void ActiveScanner::launchNextProbes()
{
    // A probe that fails while it starts finishes inside this loop; the loop
    // itself then goes on, so finishing never recurses into launching.
    if (m_launching)
        return;
    m_launching = true;
    while (!m_queue.empty() && m_probes.size() < size_t(m_settings.maximumConcurrentProbes)) {
        const QString host = std::move(m_queue.front());
        m_queue.pop_front();
        probe(host);
    }
    m_launching = false;
    if (m_queue.empty() && m_probes.empty())
        m_idle();
}

void ActiveScanner::probe(const QString& host)
{
    // Always an address, never a name: nothing here may resolve.
    const QHostAddress address(host);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    if (m_settings.permitsTarget && !m_settings.permitsTarget(address.toIPv4Address()))
        return;
    const quint64 id = ++m_nextID;
    auto* probe = new IdentityProbe(
        address, m_settings.port, m_settings.probeTimeout,
        [this, id](std::optional<QByteArray> packet) { finishProbe(id, std::move(packet)); }, this);
    m_probes.emplace(id, Running{probe, host, m_startMark()});
    probe->start();
}

void ActiveScanner::finishProbe(quint64 id, std::optional<QByteArray> packet)
{
    const auto found = m_probes.find(id);
    if (found == m_probes.end())
        return;
    const Running running = found->second;
    m_probes.erase(found);
    // Not deleted here: this runs inside the probe's own socket handler.
    running.probe->deleteLater();
    if (packet)
        m_reply(running.host, *packet, running.startMark);
    launchNextProbes();
}

} // namespace orvo
