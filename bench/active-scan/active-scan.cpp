// How long an active scan of a /24 without cameras takes to return to idle.
// Every host but one is silent (its address does not resolve), so each probe
// holds its slot until its time-out: 253 probes, 24 at a time, should take
// about 11 rounds of the probe time-out.
//
// Runs the real interface listing and scan inside a pair of network
// namespaces made for the run (needs root):
//   orvo-bench-active-scan [probe-timeout-ms = 800] [runs = 1] [--smoke]
// A measured run fails above 12 rounds; a smoke run (--smoke, for CTest on a
// machine of any speed and load) only checks that every scan falls idle.

#include "NetworkNamespacePair.h"
#include "live/LiveCameraDiscovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace orvo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int timeoutMs = argc > 1 ? std::atoi(argv[1]) : 800;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool smoke = argc > 3 && std::strcmp(argv[3], "--smoke") == 0;
    if (timeoutMs <= 0 || runs <= 0 || (argc > 3 && !smoke) || argc > 4) {
        std::fprintf(stderr, "usage: orvo-bench-active-scan [probe-timeout-ms] [runs] [--smoke]\n");
        return 2;
    }

    sim::NetworkNamespacePair network;
    const QString reason = network.setUp();
    if (!reason.isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(reason));
        return qEnvironmentVariableIsSet("CI") ? 1 : 0;
    }

    LiveLinkConfig config = LiveLinkConfig::production();
    config.firstScanDelay = std::chrono::hours(1);
    config.probeTimeout = std::chrono::milliseconds(timeoutMs);
    std::unique_ptr<LiveCameraDiscovery> discovery;
    {
        const auto inside = network.enterDesktop();
        if (!inside) {
            std::fprintf(stderr, "cannot enter the desktop namespace\n");
            return 1;
        }
        discovery = std::make_unique<LiveCameraDiscovery>(config);
    }

    std::printf("scan of %s.0/24 (253 hosts), probe time-out %d ms\n", qPrintable(network.prefix()), timeoutMs);
    double worstRounds = 0;
    for (int run = 1; run <= runs; ++run) {
        QEventLoop loop;
        QElapsedTimer elapsed;
        const auto connection
            = QObject::connect(discovery.get(), &LiveCameraDiscovery::isActiveScanningChanged, &loop, [&] {
                  if (!discovery->isActiveScanning())
                      loop.quit();
              });
        // Far beyond any sane scan, even on a saturated machine: a hung scan
        // fails the run.
        QTimer::singleShot(smoke ? 600000 : 60 * timeoutMs + 10000, &loop, [&] { loop.exit(1); });
        elapsed.start();
        discovery->rescan();
        if (loop.exec() != 0) {
            std::fprintf(stderr, "the scan did not return to idle\n");
            return 1;
        }
        QObject::disconnect(connection);
        const double rounds = double(elapsed.elapsed()) / timeoutMs;
        worstRounds = std::max(worstRounds, rounds);
        std::printf("run %d: idle after %lld ms = %.2f rounds of the time-out\n", run,
            static_cast<long long>(elapsed.elapsed()), rounds);
    }
    discovery.reset();
    if (smoke)
        return 0;
    // 253 / 24 gives 11 rounds; a little more for start-up and hand-offs.
    return worstRounds <= 12.0 ? 0 : 1;
}
