#include "live/LiveDiscoveryEngine.h"

#include "live/IPv4Address.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LiveLog.h"
#include "live/ProbeHosts.h"
#include "live/ProbeRevisionRule.h"
#include "model/Text.h"

namespace orvo {

void LiveDiscoveryEngine::beginActiveScan(bool force)
{
    // One scan at a time: a rescan while probes are queued or running does
    // nothing.
    if (m_scanner && m_scanner->isScanning())
        return;
    // The periodic scan costs nothing while a camera is heard.
    if (!force && isAnyCameraOnline())
        return;
    // The scan tick has just read the interfaces; a rescan reads them now.
    if (force)
        refreshLinks();
    const QStringList hosts = m_config.probeTargets ? m_config.probeTargets(m_links) : activeScanHosts(m_links);
    if (hosts.isEmpty())
        return;
    if (!m_scanner) {
        ActiveScanSettings settings{m_config.cameraTCPPort, m_config.probeTimeout, m_config.maximumConcurrentProbes,
            m_config.permitsProbeTarget};
        m_scanner = std::make_unique<ActiveScanner>(
            std::move(settings), [this] { return m_udpRevision; },
            [this](const QString& host, const QByteArray& bytes, quint64 startRevision) {
                handleProbeReply(host, bytes, startRevision);
            },
            [this] { postToDiscovery([discovery = m_discovery] { discovery->setActiveScanning(false); }); });
    }
    qCDebug(liveLog, "active scan of %lld hosts", static_cast<long long>(hosts.size()));
    // Posted before the first probe starts, so the main thread sees the flag
    // rise before it falls.
    postToDiscovery([discovery = m_discovery] { discovery->setActiveScanning(true); });
    m_scanner->scan(hosts);
}

void LiveDiscoveryEngine::stopProbes()
{
    if (!m_scanner)
        return;
    const bool wasScanning = m_scanner->isScanning();
    // Deleted here, on the discovery thread that owns its sockets.
    m_scanner.reset();
    // The scan is over: the flag must not stay raised with nothing running.
    if (wasScanning)
        postToDiscovery([discovery = m_discovery] { discovery->setActiveScanning(false); });
}

void LiveDiscoveryEngine::handleProbeReply(const QString& host, const QByteArray& bytes, quint64 probeStartRevision)
{
    const std::optional<quint32> address = ipv4::parse(host);
    if (!address || !isAcceptedSender(*address)) {
        qCDebug(liveLog, "dropped a probe reply from %s: not on a local network", qPrintable(host));
        return;
    }
    PacketRejection rejection{};
    const std::optional<LiveCameraPacket> packet = decodePacket(bytes, &rejection);
    if (!packet) {
        qCDebug(liveLog, "dropped a probe reply from %s: %s", qPrintable(host), describe(rejection));
        return;
    }
    const auto recorded = m_lastUDPRevision.constFind(text::canonicalKey(packet->cameraID()));
    const ProbeJudgement judgement = probeJudgement(
        recorded == m_lastUDPRevision.cend() ? std::nullopt : std::optional<quint64>(*recorded), probeStartRevision);
    if (judgement == ProbeJudgement::drop) {
        qCDebug(liveLog, "dropped a probe reply from %s: camera %s was heard over UDP since", qPrintable(host),
            qPrintable(packet->cameraID()));
        return;
    }
    const bool permitted = judgement == ProbeJudgement::withPermissions;
    if (!acceptSnapshot(*packet, permitted, permitted)) {
        qCDebug(liveLog, "dropped a probe reply from %s: camera %s, not newer than its last snapshot", qPrintable(host),
            qPrintable(packet->cameraID()));
        return;
    }
    // The probed address, never one the packet names, is where the camera is.
    postIngest(*packet, host);
}

} // namespace orvo
