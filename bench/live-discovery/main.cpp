// orvo-live-discovery-bench [SECONDS]: how late the main thread's event loop
// runs while the live discovery hears four cameras at 10 Hz and 5,000
// invalid datagrams a second, beside the same measurement with no traffic.
// Target: p99 lateness under 2 ms.

#include "CameraSimulator.h"
#include "SimSockets.h"
#include "live/LiveCameraDiscovery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace orvo;
using namespace orvo::camerasim;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Measures how late a repeating timer fires on the main thread, in turns without traffic and with
// it, and judges the loaded figure. The discovery is started and its bound port given to four
// simulated cameras and to a flood thread that sends invalid datagrams while a shared flag is set.
// Each round adds its samples to one of two vectors, which summary sorts into percentiles once the
// flood thread has been joined. Discovery, cameras and flood share one process, so the CPU figure
// includes the cost of making the traffic.
struct Lateness {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    std::size_t samples = 0;
    double cpuSeconds = 0; // of the whole process (listener, simulator, flood)
};

double processCPUSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system time are added, each as seconds plus microseconds: 2 s and 500000 us give
    // 2.5.
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Re-arms a 5 ms precise single-shot timer for `duration` and records how
// much later than asked each one fired, in milliseconds; returns the process
// CPU time spent meanwhile.
double measureLateness(std::chrono::milliseconds duration, std::vector<double>& late)
{
    constexpr auto interval = std::chrono::milliseconds(5);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    auto due = SteadyClock::now() + interval;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = SteadyClock::now();
        late.push_back(std::chrono::duration<double, std::milli>(now - due).count());
        // The next due time counts from now and not from the old due time, so a delay is charged
        // once. A tick due at 5 ms that fires at 8 ms records 3 ms, and the next is due at 13 ms.
        due = now + interval;
        timer.start(interval);
    });
    timer.start(interval);
    const double cpuAtStart = processCPUSeconds();
    QEventLoop loop;
    // The nested loop runs on the calling thread, so the timer competes with whatever else that
    // thread has to handle; this is the delay being measured.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    return processCPUSeconds() - cpuAtStart;
}

// Takes its own copy, because the percentiles are read by position after sorting. With 2000
// samples p50 is element 1000 and p99 element 1980, which leaves 19 larger ones. Without samples
// the figures stay 0.
Lateness summary(std::vector<double> late, double cpuSeconds)
{
    std::sort(late.begin(), late.end());
    Lateness result;
    result.cpuSeconds = cpuSeconds;
    result.samples = late.size();
    if (!late.empty()) {
        result.p50 = late[late.size() / 2];
        result.p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        result.max = late.back();
    }
    return result;
}

LiveLinkConfig benchConfig()
{
    LiveLinkConfig config = LiveLinkConfig::production();
    // Port 0 takes any free port, so the bench does not collide with a running listener; the
    // senders ask boundPort for the real one.
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    // No interfaces and no probe targets, so that the traffic comes from the bench and not from
    // the network of the machine.
    config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    return config;
}

// Invalid datagrams of every kind the listener drops: undecodable, wrong
// version, oversized, and replays refused by the ordering.
std::vector<QByteArray> invalidDatagrams(const QByteArray& replay)
{
    // The third entry has version 1 like a real status, but its sender x does not match the
    // payload id y. The last is a well-formed packet that is refused only for being old.
    return {
        QByteArray("not json at all"),
        QByteArray(R"({"v":2,"type":"status","sender":"x","payload":{"id":"x"}})"),
        QByteArray(R"({"v":1,"type":"status","sender":"x","payload":{"id":"y"}})"),
        QByteArray(9000, 'x'),
        replay,
    };
}

void printLateness(const char* label, const Lateness& lateness)
{
    std::printf("%-6s samples %6zu  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  process CPU %.2f s\n", label,
        lateness.samples, lateness.p50, lateness.p99, lateness.max, lateness.cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::chrono::seconds duration(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10);
    // Idle and loaded slices alternate, so that both see the same background
    // load of the machine.
    constexpr int rounds = 10;
    // The duration applies to idle and load separately: 10 s give slices of 1000 ms, ten of each
    // kind, about 20 s in all.
    const auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(duration) / rounds;

    LiveCameraDiscovery discovery(benchConfig());
    QDeadlineTimer listening(std::chrono::seconds(5));
    // The listener needs events to be handled before it reports that it is listening, so this loop
    // runs them in short turns for at most 5 s.
    while (!discovery.isListening() && !listening.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!discovery.isListening()) {
        std::fprintf(stderr, "the listener did not start\n");
        return 1;
    }

    CameraSimulator simulator;
    for (int i = 0; i < 4; ++i) {
        SimulatedCameraConfig config;
        config.address = QStringLiteral("127.0.0.%1").arg(20 + i);
        config.udpPort = discovery.boundPort();
        config.id = QStringLiteral("bench-%1").arg(i);
        config.name = QStringLiteral("Bench %1").arg(i);
        config.status = QJsonObject{{"battery", 80}, {"leftDb", -20.5}, {"rightDb", -21.0}, {"channels", 2}};
        simulator.addCamera(config);
    }
    // Taken before the cameras start sending, so that it is older than what the first camera sends
    // later.
    const QByteArray replay = simulator.cameras().first()->nextStatusPacket();
    int changes = 0;
    QObject::connect(&discovery, &LiveCameraDiscovery::camerasChanged, [&] { ++changes; });

    // 5,000 invalid datagrams a second while `flooding`, in bursts of 50
    // every 10 ms.
    std::atomic<bool> flooding = false;
    std::atomic<bool> running = true;
    std::atomic<long> flooded = 0;
    std::thread flood([&] {
        UniqueFd fd = sockets::boundUDP(QStringLiteral("127.0.0.30"), 0);
        const sockaddr_in to = *sockets::ipv4Address(QStringLiteral("127.0.0.1"), discovery.boundPort());
        const std::vector<QByteArray> datagrams = invalidDatagrams(replay);
        auto next = SteadyClock::now();
        std::size_t k = 0;
        while (running) {
            // The flag is tested before each datagram, so a burst stops part way when the loaded
            // slice ends. k runs on across bursts, and the five kinds take even turns: 10 of each
            // in a full burst.
            for (int i = 0; i < 50 && flooding; ++i, ++k) {
                const QByteArray& datagram = datagrams[k % datagrams.size()];
                if (::sendto(fd.get(), datagram.constData(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to)
                    > 0)
                    ++flooded;
            }
            // Follows a fixed schedule, so a late wake-up is made up for and the rate holds.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });

    std::vector<double> idleSamples;
    std::vector<double> loadSamples;
    double idleCPU = 0;
    double loadCPU = 0;
    for (int round = 0; round < rounds; ++round) {
        // The idle slice comes first, before the cameras and the flood are switched on; both are
        // off again before the next round.
        idleCPU += measureLateness(slice, idleSamples);
        simulator.startSending(std::chrono::milliseconds(100));
        flooding = true;
        loadCPU += measureLateness(slice, loadSamples);
        flooding = false;
        simulator.stopSending();
    }
    // Ends the thread's loop, which goes on ticking while flooding is false; the join would
    // otherwise never return.
    running = false;
    flood.join();
    const Lateness idle = summary(std::move(idleSamples), idleCPU);
    const Lateness load = summary(std::move(loadSamples), loadCPU);

    std::printf("live discovery: main-thread event-loop lateness, %lld s each, in %d alternating slices\n",
        static_cast<long long>(duration.count()), rounds);
    printLateness("idle", idle);
    printLateness("load", load);
    // Loaded slices add up to the full duration, so the rate is a plain division: 50000 datagrams
    // in 10 s are 5000 per second.
    std::printf("load: %ld invalid datagrams sent (%.0f/s), %d camera list changes, %lld cameras listed\n",
        flooded.load(), flooded.load() / double(duration.count()), changes,
        static_cast<long long>(discovery.cameras().size()));
    // Only the loaded p99 decides the exit code; the idle figures show how much lateness the
    // machine has by itself.
    const bool met = load.p99 < 2.0;
    std::printf("target p99 < 2 ms under load: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
