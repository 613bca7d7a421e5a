// orvo-live-discovery-bench [invalid] [SECONDS]  (default 10)
//   How late the main thread's event loop runs while the live discovery hears
//   four cameras at 10 Hz and 5,000 invalid datagrams a second, beside the
//   same measurement with no traffic. Target: p99 lateness under 2 ms.
// orvo-live-discovery-bench ids [SECONDS]  (default 20)
//   The same beside 5,000 valid datagrams a second, each from a camera id
//   never heard before, all from one host. Targets: lateness max under
//   50 ms and p99 under 5 ms, the list never above 128 cameras, resident
//   size flat.
// orvo-live-discovery-bench burst [SECONDS] [DATAGRAMS_PER_SECOND]
//   (default 36 s, 50,000 a second; 0 sends as fast as one thread can)
//   A flood of invalid datagrams from one host; one camera talks for 2 s and
//   then falls silent. Targets: the 1 s liveness tick never gaps more than
//   1.5 s, and the silent camera leaves the list at the first tick at or
//   after 30 s (within 31.5 s). A fifth of the flood are refused snapshots
//   of 8,000 bytes.

#include "CameraSimulator.h"
#include "CameraStatusEnvelope.h"
#include "SimSockets.h"
#include "live/LiveCameraDiscovery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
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

double residentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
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
        late.push_back(millisecondsBetween(due, now));
        due = now + interval;
        timer.start(interval);
    });
    timer.start(interval);
    const double cpuAtStart = processCPUSeconds();
    QEventLoop loop;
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

bool waitForListening(const LiveCameraDiscovery& discovery)
{
    QDeadlineTimer listening(std::chrono::seconds(5));
    while (!discovery.isListening() && !listening.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!discovery.isListening())
        std::fprintf(stderr, "the listener did not start\n");
    return discovery.isListening();
}

// Four cameras on 127.0.0.20-23 sending to the listener.
void addCameras(CameraSimulator& simulator, const LiveCameraDiscovery& discovery)
{
    for (int i = 0; i < 4; ++i) {
        SimulatedCameraConfig config;
        config.address = QStringLiteral("127.0.0.%1").arg(20 + i);
        config.udpPort = discovery.boundPort();
        config.id = QStringLiteral("bench-%1").arg(i);
        config.name = QStringLiteral("Bench %1").arg(i);
        config.status = QJsonObject{{"battery", 80}, {"leftDb", -20.5}, {"rightDb", -21.0}, {"channels", 2}};
        simulator.addCamera(config);
    }
}

// Invalid datagrams of every kind the listener drops: undecodable, wrong
// version, oversized, and replays refused by the ordering.
std::vector<QByteArray> invalidDatagrams(const QByteArray& replay)
{
    return {
        QByteArray("not json at all"),
        QByteArray(R"({"v":1,"type":"status","sender":"x","payload":{"id":"y"}})"),
        QByteArray(R"({"v":2,"type":"status","sender":"x","payload":{"id":"x"}})"),
        QByteArray(9000, 'x'),
        replay,
    };
}

// A valid status datagram of a camera id of its own.
QByteArray distinctCameraDatagram(long number)
{
    return QStringLiteral(R"({"v":1,"type":"status","sender":"flood-%1","payload":{"id":"flood-%1","name":"Flood %1",)"
                          R"("battery":50,"leftDb":-30,"rightDb":-30}})")
        .arg(number)
        .toUtf8();
}

// Sends `perBurst` datagrams every 10 ms from `address` to the listener while
// `flooding` is set, until the object goes.
class Flood {
public:
    using Datagram = std::function<QByteArray(long index)>;

    Flood(const QString& address, quint16 port, int perBurst, Datagram datagram)
    {
        m_thread = std::thread([this, address, port, perBurst, datagram = std::move(datagram)] {
            UniqueFd fd = sockets::boundUDP(address, 0);
            const int buffer = 4 * 1024 * 1024;
            ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
            const sockaddr_in to = *sockets::ipv4Address(QStringLiteral("127.0.0.1"), port);
            auto next = SteadyClock::now();
            long index = 0;
            while (m_running) {
                for (int i = 0; i < perBurst && m_flooding; ++i, ++index) {
                    const QByteArray bytes = datagram(index);
                    if (::sendto(fd.get(), bytes.constData(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                            sizeof to)
                        > 0)
                        ++m_sent;
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~Flood()
    {
        m_running = false;
        m_thread.join();
    }

    void setFlooding(bool flooding) { m_flooding = flooding; }
    long sent() const { return m_sent; }

private:
    std::atomic<bool> m_flooding = false;
    std::atomic<bool> m_running = true;
    std::atomic<long> m_sent = 0;
    std::thread m_thread;
};

void printLateness(const char* label, const Lateness& lateness)
{
    std::printf("%-6s samples %6zu  p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  process CPU %.2f s\n", label,
        lateness.samples, lateness.p50, lateness.p99, lateness.max, lateness.cpuSeconds);
}

bool hasCamera(const LiveCameraDiscovery& discovery, const QString& id)
{
    return std::any_of(discovery.cameras().cbegin(), discovery.cameras().cend(),
        [&](const LiveCamera& camera) { return camera.id == id; });
}

// Idle and loaded slices alternate, so that both see the same background
// load of the machine. The flood sends distinct camera ids or invalid
// datagrams.
int runLatency(std::chrono::seconds duration, bool distinctIDs)
{
    constexpr int rounds = 10;
    const auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(duration) / rounds;

    LiveCameraDiscovery discovery(benchConfig());
    if (!waitForListening(discovery))
        return 1;
    CameraSimulator simulator;
    addCameras(simulator, discovery);
    const QByteArray replay = simulator.cameras().first()->nextStatusPacket();
    int changes = 0;
    qsizetype largestList = 0;
    QObject::connect(&discovery, &LiveCameraDiscovery::camerasChanged, [&] {
        ++changes;
        largestList = std::max(largestList, discovery.cameras().size());
    });
    // How often the four cameras are all listed, sampled every 50 ms of load.
    int samplesWithAllFour = 0;
    int listSamples = 0;
    QTimer listSampler;
    QObject::connect(&listSampler, &QTimer::timeout, [&] {
        ++listSamples;
        int listed = 0;
        for (int i = 0; i < 4; ++i)
            listed += hasCamera(discovery, QStringLiteral("bench-%1").arg(i)) ? 1 : 0;
        samplesWithAllFour += listed == 4 ? 1 : 0;
    });

    const std::vector<QByteArray> invalid = invalidDatagrams(replay);
    Flood flood(QStringLiteral("127.0.0.30"), discovery.boundPort(), 50, [&](long index) {
        return distinctIDs ? distinctCameraDatagram(index) : invalid[std::size_t(index) % invalid.size()];
    });

    std::vector<double> idleSamples;
    std::vector<double> loadSamples;
    std::vector<double> resident;
    double idleCPU = 0;
    double loadCPU = 0;
    for (int round = 0; round < rounds; ++round) {
        idleCPU += measureLateness(slice, idleSamples);
        simulator.startSending(std::chrono::milliseconds(100));
        flood.setFlooding(true);
        listSampler.start(50);
        loadCPU += measureLateness(slice, loadSamples);
        listSampler.stop();
        flood.setFlooding(false);
        simulator.stopSending();
        resident.push_back(residentMB());
    }
    const Lateness idle = summary(std::move(idleSamples), idleCPU);
    const Lateness load = summary(std::move(loadSamples), loadCPU);

    std::printf("live discovery: main-thread event-loop lateness, %lld s each, in %d alternating slices\n",
        static_cast<long long>(duration.count()), rounds);
    printLateness("idle", idle);
    printLateness("load", load);
    std::printf("load: %ld %s datagrams sent (%.0f/s), %d camera list changes, %lld cameras listed at the end, "
                "at most %lld\n",
        flood.sent(), distinctIDs ? "distinct-id" : "invalid", flood.sent() / double(duration.count()), changes,
        static_cast<long long>(discovery.cameras().size()), static_cast<long long>(largestList));
    std::printf("the four cameras were all listed in %d of %d samples\n", samplesWithAllFour, listSamples);
    std::printf("resident size after each loaded slice (MB):");
    for (const double mb : resident)
        std::printf(" %.1f", mb);
    std::printf("\n");
    if (!distinctIDs) {
        const bool met = load.p99 < 2.0;
        std::printf("target p99 < 2 ms under load: %s\n", met ? "met" : "NOT met");
        return met ? 0 : 1;
    }
    // Flat: after the first slices have filled the list, no further growth
    // beyond allocator noise.
    const double settled = resident[std::min<std::size_t>(2, resident.size() - 1)];
    const double growth = *std::max_element(resident.begin() + 2, resident.end()) - settled;
    const bool met = load.max < 50.0 && load.p99 < 5.0 && largestList <= 128 && growth < 8.0;
    std::printf("resident growth after the third slice %.1f MB\n", growth);
    std::printf("target max < 50 ms, p99 < 5 ms, at most 128 listed, resident flat (< 8 MB growth): %s\n",
        met ? "met" : "NOT met");
    return met ? 0 : 1;
}

// Liveness ticks and the expiry of a silent camera under a heavy flood.
int runBurst(std::chrono::seconds duration, long perSecond)
{
    constexpr auto quietPhase = std::chrono::seconds(4);
    constexpr auto talking = std::chrono::seconds(2);
    LiveCameraDiscovery discovery(benchConfig());
    if (!waitForListening(discovery))
        return 1;
    CameraSimulator simulator;
    SimulatedCameraConfig config;
    config.address = QStringLiteral("127.0.0.24");
    config.udpPort = discovery.boundPort();
    config.id = QStringLiteral("falls-silent");
    config.name = QStringLiteral("Falls Silent");
    SimulatedCamera& camera = simulator.addCamera(config);
    // The dearest datagram to refuse: a snapshot of 8,000 bytes that parses
    // and is older than the camera's first.
    CameraStatusEnvelope old;
    old.sender = camera.id();
    old.payload = QJsonObject{{"id", camera.id()}};
    old.sessionID = camera.sessionID();
    old.sequence = 0;
    old.padding = 1;
    old.padding += 8000 - old.encoded().size();
    const std::vector<QByteArray> invalid = invalidDatagrams(old.encoded());

    std::vector<SteadyClock::time_point> ticks;
    QObject::connect(
        &discovery, &LiveCameraDiscovery::livenessTickChanged, [&] { ticks.push_back(SteadyClock::now()); });
    std::optional<SteadyClock::time_point> lastSent;
    std::optional<SteadyClock::time_point> removed;
    QObject::connect(&discovery, &LiveCameraDiscovery::camerasChanged, [&] {
        if (lastSent && !removed && !hasCamera(discovery, camera.id()))
            removed = SteadyClock::now();
    });

    // perSecond / 100 every 10 ms; unpaced bursts of a million otherwise.
    Flood flood(QStringLiteral("127.0.0.31"), discovery.boundPort(), perSecond > 0 ? int(perSecond / 100) : 1'000'000,
        [&](long index) { return invalid[std::size_t(index) % invalid.size()]; });

    const auto runFor = [](std::chrono::milliseconds span) {
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const auto largestGap = [&](std::size_t from, std::size_t to) {
        double gap = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            gap = std::max(gap, millisecondsBetween(ticks[i - 1], ticks[i]));
        return gap;
    };

    runFor(quietPhase);
    const std::size_t quietTicks = ticks.size();
    const double cpuBefore = processCPUSeconds();
    const long sentBefore = flood.sent();
    const auto floodStart = SteadyClock::now();
    flood.setFlooding(true);
    QTimer talk;
    QObject::connect(&talk, &QTimer::timeout, [&] {
        camera.sendStatus();
        lastSent = SteadyClock::now();
    });
    talk.start(100);
    QTimer::singleShot(talking, &talk, &QTimer::stop);
    runFor(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(duration - quietPhase),
        std::chrono::milliseconds(33'000)));
    flood.setFlooding(false);
    const double floodSeconds = millisecondsBetween(floodStart, SteadyClock::now()) / 1000;
    const double cpu = processCPUSeconds() - cpuBefore;

    const double quietGap = largestGap(0, quietTicks);
    const double floodGap = largestGap(quietTicks > 0 ? quietTicks - 1 : 0, ticks.size());
    std::printf("live discovery under %.0f datagrams/s from one host for %.1f s (process CPU %.2f s)\n",
        (flood.sent() - sentBefore) / floodSeconds, floodSeconds, cpu);
    std::printf("liveness ticks: quiet %zu, largest gap %.0f ms; flood %zu, largest gap %.0f ms\n", quietTicks,
        quietGap, ticks.size() - quietTicks, floodGap);
    const double offlineAfter = removed && lastSent ? millisecondsBetween(*lastSent, *removed) / 1000 : -1;
    if (offlineAfter >= 0)
        std::printf("the silent camera left the list %.2f s after its last datagram\n", offlineAfter);
    else
        std::printf("the silent camera was %s\n", hasCamera(discovery, camera.id()) ? "still listed" : "never listed");
    const bool met = floodGap <= 1500 && offlineAfter >= 29.9 && offlineAfter <= 31.5;
    std::printf("target tick gap <= 1.5 s and offline within 30-31.5 s: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int argument = 1;
    const char* mode = "invalid";
    if (argc > 1 && std::atoi(argv[1]) == 0) {
        mode = argv[1];
        argument = 2;
    }
    const auto seconds = [&](int fallback) {
        return std::chrono::seconds(argc > argument ? std::max(1, std::atoi(argv[argument])) : fallback);
    };
    if (std::strcmp(mode, "invalid") == 0)
        return runLatency(seconds(10), false);
    if (std::strcmp(mode, "ids") == 0)
        return runLatency(seconds(20), true);
    if (std::strcmp(mode, "burst") == 0)
        return runBurst(seconds(36), argc > argument + 1 ? std::atol(argv[argument + 1]) : 50'000);
    std::fprintf(stderr, "usage: orvo-live-discovery-bench [invalid|ids|burst] [SECONDS]\n");
    return 2;
}
