// orvo-preview-load load [SECONDS]   (default 30)
// orvo-preview-load memory [SECONDS] (default 600)
//
// Four simulated cameras (a child process, so that its work is not counted)
// each serve a wall stream (640x360, 12 fps) and a selected stream
// (1280x720, 24 fps); one preview store runs all eight streams.
//
// load: the store's process CPU time beside one thread decoding the same
// number of the same pictures with QImage, and the lateness of a 1 ms timer
// on the main thread meanwhile.
// memory: the main thread stalls (handles no event) for the whole run while
// the streams keep arriving; resident size is sampled every 10 s.
// decode: the client's decoder beside plain QImage decoding, one thread.
// bomb: the four cameras stream small frames whose headers declare 4096x4096
// on all eight streams; resident size and CPU of the store's process beside
// its figures before the streams start.

#include "LatenessProbe.h"
#include "PreviewJpeg.h"
#include "PreviewServer.h"
#include "SimSockets.h"
#include "live/LivePreviewStore.h"
#include "live/ORVOPreviewClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvo::camerasim::PreviewServer;
using orvo::camerasim::PreviewServerPlan;

// The child and the parent both build on these two constants: the child serves this many addresses
// and pictures, while the parent lists the same cameras, divides its frame rates by their number
// and regenerates the same pictures for its reference decode.
constexpr int cameraCount = 4;
constexpr int distinctFrames = 8;

// At these rates the four cameras together send 4 x (12 + 24) = 144 pictures a second when both
// streams of each run. The decode measurements read sizes and quality from this plan too, so a
// change here alters the served load and the reference alike.
PreviewServerPlan cameraPlan()
{
    PreviewServerPlan plan;
    plan.wallSize = {640, 360};
    plan.selectedSize = {1280, 720};
    plan.wallFPS = 12;
    plan.selectedFPS = 24;
    plan.distinctFrames = distinctFrames;
    return plan;
}

QString cameraAddress(int index)
{
    return QStringLiteral("127.13.9.%1").arg(index + 1);
}

// The child: serves the cameras until the parent closes its pipe.
[[noreturn]] void runCameras(int portPipe, int lifePipe, int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::vector<std::unique_ptr<PreviewServer>> servers;
    quint16 port = 0;
    // The first server is given port 0 and the others the port it reports. That port may already
    // be in use on one of the other addresses, so a failure drops all servers and starts over with
    // a new port, at most 20 times.
    for (int attempt = 0; attempt < 20 && servers.size() < cameraCount; ++attempt) {
        servers.clear();
        port = 0;
        try {
            for (int index = 0; index < cameraCount; ++index) {
                servers.push_back(std::make_unique<PreviewServer>(cameraAddress(index), cameraPlan(), port));
                port = servers.front()->port();
            }
        } catch (const std::exception&) {
            servers.clear();
        }
    }
    // The two bytes of the port tell the parent that the servers exist, so they are written only
    // after the loop above. Both processes run the same binary, hence the raw quint16.
    [[maybe_unused]] const auto written = ::write(portPipe, &port, sizeof port);
    ::close(portPipe);
    char byte = 0;
    // Nothing is ever written to this pipe. The read blocks until the last write end is closed and
    // then returns 0, which also happens when the parent dies, so the child does not outlive it.
    while (::read(lifePipe, &byte, 1) > 0) {
    }
    qint64 sent = 0;
    for (const auto& server : servers) {
        sent += server->framesSent();
    }
    std::printf("cameras sent %lld frames\n", static_cast<long long>(sent));
    // _exit() below neither flushes stdio nor runs destructors, so the output is flushed and the
    // servers are destroyed by hand first.
    std::fflush(stdout);
    servers.clear();
    ::_exit(0);
}

// The bomb child: every request gets frames of a small picture whose header
// declares 4096x4096, persistent requests at 24 fps until the client leaves.
[[noreturn]] void runBombCameras(int portPipe, int lifePipe)
{
    const QByteArray bomb = orvo::camerasim::PreviewJpeg::withDeclaredSize(
        orvo::camerasim::PreviewJpeg::generate({64, 48}, 0), {4096, 4096});
    // A frame is a four-byte big-endian length followed by the JPEG. For a picture of 1,000 bytes
    // the prefix is 0, 0, 3, 232. The length is that of the small real file; only the JPEG header
    // claims the large size.
    QByteArray frame(4, '\0');
    frame[0] = char((bomb.size() >> 24) & 0xFF);
    frame[1] = char((bomb.size() >> 16) & 0xFF);
    frame[2] = char((bomb.size() >> 8) & 0xFF);
    frame[3] = char(bomb.size() & 0xFF);
    frame += bomb;
    std::vector<orvo::UniqueFd> listeners;
    quint16 port = 0;
    try {
        for (int index = 0; index < cameraCount; ++index) {
            listeners.push_back(orvo::camerasim::sockets::listeningTCP(cameraAddress(index), port, 64));
            port = orvo::camerasim::sockets::localPort(listeners.front().get());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        // Port 0 is the failure signal: the parent reads it, reports that the cameras did not
        // start and returns 1.
        port = 0;
    }
    [[maybe_unused]] const auto written = ::write(portPipe, &port, sizeof port);
    ::close(portPipe);
    std::atomic<long> sent = 0;
    // The acceptor and the connection threads are detached and hold references to locals of this
    // function. That works because the function never returns: it ends in _exit(), which stops all
    // threads while the locals still exist.
    std::thread acceptor([&] {
        std::vector<pollfd> fds;
        for (const auto& listener : listeners) {
            fds.push_back({listener.get(), POLLIN, 0});
        }
        for (;;) {
            // An interrupted poll returns -1 and leaves nothing to accept, so the loop just polls
            // again.
            if (::poll(fds.data(), fds.size(), -1) <= 0) {
                continue;
            }
            for (const pollfd& entry : fds) {
                const int connection = (entry.revents & POLLIN) ? ::accept(entry.fd, nullptr, nullptr) : -1;
                if (connection < 0) {
                    continue;
                }
                // One thread per connection, so a client that reads slowly blocks only its own
                // stream. The descriptor is captured by value, since the loop variable is gone by
                // the time the thread runs; the frame is shared and only read.
                std::thread([connection, &frame, &sent] {
                    char request = 0;
                    if (::recv(connection, &request, 1, 0) == 1) {
                        // Only the first byte of the request is looked at. Values 4 and 5 repeat
                        // the frame until sending fails; any other value gets a single frame
                        // before the connection is closed.
                        const bool persistent = request == 4 || request == 5;
                        auto next = std::chrono::steady_clock::now();
                        do {
                            // MSG_NOSIGNAL turns a send to a departed client into an error return.
                            // Without it SIGPIPE would end the whole child and all its streams. A
                            // partial send also ends the stream, as the next length prefix would
                            // no longer fall where the client expects it.
                            if (::send(connection, frame.constData(), frame.size(), MSG_NOSIGNAL) != frame.size()) {
                                break;
                            }
                            ++sent;
                            // The deadline advances by a fixed step rather than from the current
                            // time, so time spent in send() does not lower the frame rate.
                            next += std::chrono::microseconds(1'000'000 / 24);
                            std::this_thread::sleep_until(next);
                        } while (persistent);
                    }
                    ::close(connection);
                }).detach();
            }
        }
    });
    acceptor.detach();
    char byte = 0;
    while (::read(lifePipe, &byte, 1) > 0) {
    }
    std::printf("cameras sent %ld frames declaring 4096x4096\n", sent.load());
    std::fflush(stdout);
    ::_exit(0);
}

// The second field of statm is the resident size in pages; the first is read only to get past it.
// With pages of 4,096 bytes, 25,600 pages give 100 MB. The result is 0 if the file cannot be
// opened or parsed.
double residentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU seconds per thread name, from /proc.
std::map<std::string, double> cpuByThread()
{
    std::map<std::string, double> result;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        // A thread name may itself contain spaces or parentheses, so the name ends at the last
        // closing one and the fields are split only after it.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13) {
            continue;
        }
        // Counting from the state as field 0, fields 11 and 12 are user and system time in clock
        // ticks. Threads of the same name are added together, so a pool shows up as one entry.
        result[line.mid(open + 1, close - open - 1).toStdString()]
            += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
    }
    return result;
}

// Every call stamps the cameras as seen just now. Passing a fresh list to the store on each
// liveness tick therefore stands in for the status packets that real cameras would keep sending.
QList<orvo::LiveCamera> cameras()
{
    QList<orvo::LiveCamera> list;
    for (int index = 0; index < cameraCount; ++index) {
        orvo::LiveCamera camera;
        camera.id = QStringLiteral("cam-%1").arg(index + 1);
        camera.name = QStringLiteral("Camera %1").arg(index + 1);
        camera.role = QStringLiteral("camera");
        camera.host = cameraAddress(index);
        camera.lastSeen = QDateTime::currentDateTimeUtc();
        list.append(camera);
    }
    return list;
}

// The callers select every camera with this set, so that each one runs its selected stream beside
// its wall stream.
QSet<QString> idsOf(const QList<orvo::LiveCamera>& list)
{
    QSet<QString> ids;
    for (const auto& camera : list) {
        ids.insert(camera.id);
    }
    return ids;
}

// One thread decoding the same pictures as many times as the store did.
double referenceDecodeSeconds(qint64 wallFrames, qint64 selectedFrames)
{
    const PreviewServerPlan plan = cameraPlan();
    QList<QByteArray> wall;
    QList<QByteArray> selected;
    for (int index = 0; index < distinctFrames; ++index) {
        wall.append(orvo::camerasim::PreviewJpeg::generate(plan.wallSize, index, plan.quality));
        selected.append(orvo::camerasim::PreviewJpeg::generate(plan.selectedSize, index, plan.quality));
    }
    double seconds = 0;
    // The thread exists so that RUSAGE_THREAD counts this decoding alone. The pictures are
    // generated before it starts and stay out of the figure, and the join makes reading its result
    // safe.
    std::thread reference([&] {
        const double before = orvo::bench::cpuSeconds(RUSAGE_THREAD);
        qint64 pixels = 0;
        for (qint64 i = 0; i < wallFrames; ++i) {
            // Summing the widths uses each decoded image; a failed decode adds 0. With 1,440 wall
            // frames and 8 pictures, each picture is decoded 180 times.
            pixels += QImage::fromData(wall[int(i % distinctFrames)], "JPEG").width();
        }
        for (qint64 i = 0; i < selectedFrames; ++i) {
            pixels += QImage::fromData(selected[int(i % distinctFrames)], "JPEG").width();
        }
        seconds = orvo::bench::cpuSeconds(RUSAGE_THREAD) - before;
        if (pixels == 0) {
            std::printf("nothing decoded\n");
        }
    });
    reference.join();
    return seconds;
}

// The frame counts come from the store's change signals, delivered while the event loop runs, and
// the same counts set how much the reference thread decodes. The reference runs after the store
// has stopped, so the two do not compete for the processor.
int runLoad(QGuiApplication& app, quint16 port, int seconds)
{
    orvo::LivePreviewConfig config;
    config.port = port;
    orvo::LivePreviewStore store(config);
    qint64 wallFrames = 0;
    qint64 selectedFrames = 0;
    QObject::connect(&store, &orvo::PreviewStreamSource::wallFrameChanged, [&] { ++wallFrames; });
    QObject::connect(&store, &orvo::PreviewStreamSource::selectedFrameChanged, [&] { ++selectedFrames; });

    // As the Director window does: reconcile on every liveness tick.
    QTimer liveness;
    QObject::connect(&liveness, &QTimer::timeout, [&] { store.update(cameras()); });
    liveness.start(1000);
    store.select(idsOf(cameras()));
    store.start(cameras());

    // Warm up, then measure.
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    // All eight streams must have shown a picture by now, otherwise the figures would describe a
    // lighter load than the report claims.
    if (store.wallFrames().size() != cameraCount || store.selectedFrames().size() != cameraCount) {
        std::printf("streams did not start: %lld wall, %lld selected frames\n",
            static_cast<long long>(store.wallFrames().size()), static_cast<long long>(store.selectedFrames().size()));
        return 1;
    }
    // Frames of the warm-up are discarded, so connection set-up does not distort the rates. At
    // full speed 30 s then give 1,440 wall frames: 1,440 / 30 / 4 = 12 fps per stream.
    wallFrames = 0;
    selectedFrames = 0;
    QElapsedTimer wall;
    orvo::bench::LatenessProbe probe(seconds);
    const auto threadsBefore = cpuByThread();
    // Process CPU is read after the first per-thread snapshot and again before the second, which
    // keeps the cost of walking /proc out of the total.
    const double cpuBefore = orvo::bench::cpuSeconds(RUSAGE_SELF);
    wall.start();
    probe.start();
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    probe.stop();
    const double cpu = orvo::bench::cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const auto threadsAfter = cpuByThread();
    store.stop();
    const auto lateness = probe.summary();

    const double reference = referenceDecodeSeconds(wallFrames, selectedFrames);
    std::printf("%.1f s: %lld wall frames (%.1f fps per stream), %lld selected frames (%.1f fps per stream)\n", elapsed,
        static_cast<long long>(wallFrames), double(wallFrames) / elapsed / cameraCount,
        static_cast<long long>(selectedFrames), double(selectedFrames) / elapsed / cameraCount);
    std::printf("store process CPU %.2f s (%.1f %% of one core); reference decode %.2f s; ratio %.2f\n", cpu,
        100.0 * cpu / elapsed, reference, reference > 0 ? cpu / reference : 0.0);
    std::printf("main-thread lateness of a 1 ms timer over %zu ticks: p99 %.3f ms, max %.3f ms\n", lateness.ticks,
        lateness.p99, lateness.maximum);
    for (const auto& [name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        std::printf(
            "  thread %-16s %.2f s\n", name.c_str(), after - (before != threadsBefore.end() ? before->second : 0));
    }
    return 0;
}

// The client's decoder (size check, then decode) beside plain QImage
// decoding of the same pictures, in one thread.
int runDecode(int seconds)
{
    const PreviewServerPlan plan = cameraPlan();
    QList<QByteArray> pictures;
    for (int index = 0; index < distinctFrames; ++index) {
        pictures.append(orvo::camerasim::PreviewJpeg::generate(plan.selectedSize, index, plan.quality));
    }
    // The argument scales the work and is no time limit: 10 gives 500 decodes per pass and, over
    // three passes, 1,500 for each decoder. The passes alternate so that a change in processor
    // speed affects both.
    const int rounds = std::max(1, seconds) * 50;
    double client = 0;
    double plain = 0;
    std::thread measure([&] {
        for (int repeat = 0; repeat < 3; ++repeat) {
            double before = orvo::bench::cpuSeconds(RUSAGE_THREAD);
            for (int i = 0; i < rounds; ++i) {
                if (orvo::ORVOPreviewClient::decode(pictures[i % distinctFrames]).isNull()) {
                    std::printf("not decoded\n");
                }
            }
            client += orvo::bench::cpuSeconds(RUSAGE_THREAD) - before;
            before = orvo::bench::cpuSeconds(RUSAGE_THREAD);
            for (int i = 0; i < rounds; ++i) {
                if (QImage::fromData(pictures[i % distinctFrames], "JPEG").isNull()) {
                    std::printf("not decoded\n");
                }
            }
            plain += orvo::bench::cpuSeconds(RUSAGE_THREAD) - before;
        }
    });
    measure.join();
    std::printf("1280x720 decode, %d frames each: client %.3f ms per frame, QImage %.3f ms per frame, ratio %.2f\n",
        rounds * 3, 1000 * client / (rounds * 3), 1000 * plain / (rounds * 3), client / plain);
    return 0;
}

int runMemory(QGuiApplication& app, quint16 port, int seconds)
{
    orvo::LivePreviewConfig config;
    config.port = port;
    orvo::LivePreviewStore store(config);
    QList<orvo::LiveCamera> list = cameras();
    for (auto& camera : list) {
        // No liveness tick can renew this time during the stall, so it is set a day ahead.
        camera.lastSeen = QDateTime::currentDateTimeUtc().addDays(1); // online for the whole stall
    }
    store.select(idsOf(list));
    store.start(list);
    QTimer::singleShot(2000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    std::printf("streams running: %lld wall, %lld selected\n", static_cast<long long>(store.wallFrames().size()),
        static_cast<long long>(store.selectedFrames().size()));

    // The stall: no event is handled from here on.
    std::vector<std::pair<double, double>> samples;
    const auto begin = std::chrono::steady_clock::now();
    for (int at = 0; at <= seconds; at += 10) {
        // Sleeping until a time counted from the start keeps the samples on the 10 s grid however
        // long each one takes. The last sample falls on the last multiple of ten: 25 s gives
        // samples at 0, 10 and 20.
        std::this_thread::sleep_until(begin + std::chrono::seconds(at));
        samples.emplace_back(at, residentMB());
        std::printf("t=%4d s  resident %.1f MB\n", at, samples.back().second);
        std::fflush(stdout);
    }
    // Least-squares trend over the samples after the first minute.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : samples) {
        // Short runs skip their first half instead of a minute: a run of 30 s uses the samples at
        // 20 and 30 s.
        if (x >= std::min(60, seconds / 2)) {
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
    }
    // A single sample has no slope and would divide by zero, hence the guard. Samples of 100 MB at
    // 60 s and 101 MB at 120 s give 60 / 3,600 MB per second, printed as 1.000 MB per minute.
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    const auto [lowest, highest] = std::minmax_element(
        samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::printf("resident size: first %.1f MB, last %.1f MB, range %.1f-%.1f MB, trend %.3f MB per minute\n",
        samples.front().second, samples.back().second, lowest->second, highest->second, slope * 60);
    // The frames waiting for the main thread: at most one per stream.
    QTimer::singleShot(500, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    std::printf("after the stall the maps hold %lld wall and %lld selected frames\n",
        static_cast<long long>(store.wallFrames().size()), static_cast<long long>(store.selectedFrames().size()));
    return 0;
}

int runBomb(QGuiApplication& app, quint16 port, int seconds)
{
    orvo::LivePreviewConfig config;
    config.port = port;
    orvo::LivePreviewStore store(config);
    qint64 shown = 0;
    QObject::connect(&store, &orvo::PreviewStreamSource::wallFrameChanged, [&] { ++shown; });
    QObject::connect(&store, &orvo::PreviewStreamSource::selectedFrameChanged, [&] { ++shown; });
    QTimer liveness;
    QObject::connect(&liveness, &QTimer::timeout, [&] { store.update(cameras()); });
    liveness.start(1000);

    // The baseline is taken before the store is told to select or start anything. The sampler then
    // keeps the peak, as the size at the end could miss a short-lived allocation.
    const double residentBefore = residentMB();
    double residentMost = residentBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { residentMost = std::max(residentMost, residentMB()); });
    sampler.start(100);
    QElapsedTimer wall;
    const double cpuBefore = orvo::bench::cpuSeconds(RUSAGE_SELF);
    wall.start();
    store.select(idsOf(cameras()));
    store.start(cameras());
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double cpu = orvo::bench::cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double residentAfter = residentMB();
    store.stop();
    std::printf("%.1f s of 4 cameras x 2 streams of frames declaring 4096x4096: %lld frames shown\n", elapsed,
        static_cast<long long>(shown));
    std::printf("resident size: %.1f MB before the streams, at most %.1f MB, %.1f MB at the end\n", residentBefore,
        residentMost, residentAfter);
    std::printf("store process CPU %.2f s, %.2f cores\n", cpu, cpu / elapsed);
    // The memory limit applies to the peak itself, not to the growth over the baseline. CPU is
    // averaged over the run: 30 CPU seconds in 20 s are 1.5 cores and pass. The number of frames
    // shown is reported but does not affect the result.
    const bool met = residentMost < 300 && cpu / elapsed < 2;
    std::printf("target resident < 300 MB and CPU < 2 cores: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // No display is needed: decoding needs only the image plugins.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Decoding needs no cameras, so this mode is handled before any pipe or child process is
    // created.
    if (argc > 1 && std::strcmp(argv[1], "decode") == 0) {
        QGuiApplication app(argc, argv);
        return runDecode(argc > 2 ? std::atoi(argv[2]) : 10);
    }
    const bool memory = argc > 1 && std::strcmp(argv[1], "memory") == 0;
    const bool bomb = argc > 1 && std::strcmp(argv[1], "bomb") == 0;
    if (argc > 1 && !memory && !bomb && std::strcmp(argv[1], "load") != 0) {
        std::fprintf(stderr, "usage: orvo-preview-load load|memory|decode|bomb [SECONDS]\n");
        return 2;
    }
    // Text that is not a number becomes 0 in atoi and is raised to 1 second.
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : (memory ? 600 : bomb ? 20 : 30);

    // Fork before any thread exists.
    int portPipe[2];
    // One pipe carries the port from child to parent; the other carries no data and only ties the
    // child's life to the parent's. Each side closes the ends it does not use: a write end left
    // open in the child would keep its own read from ever seeing the end of the pipe.
    int lifePipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(lifePipe) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(lifePipe[1]);
        if (bomb) {
            runBombCameras(portPipe[1], lifePipe[0]);
        }
        runCameras(portPipe[1], lifePipe[0], argc, argv);
    }
    ::close(portPipe[1]);
    ::close(lifePipe[0]);
    quint16 port = 0;
    // If the child dies before writing, the read returns 0 instead of blocking, because the parent
    // has already closed its own copy of the write end.
    if (::read(portPipe[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "the simulated cameras did not start\n");
        return 1;
    }

    QGuiApplication app(argc, argv);
    // The status is kept while the child shuts down. Closing the life pipe must come before
    // waitpid(), since the child waits for exactly that; the wait then lets it print its frame
    // count before this process exits.
    const int status = bomb ? runBomb(app, port, seconds)
        : memory            ? runMemory(app, port, seconds)
                            : runLoad(app, port, seconds);
    ::close(lifePipe[1]);
    ::waitpid(child, nullptr, 0);
    return status;
}
