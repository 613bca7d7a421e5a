// The store's real verified download against the curl command, side by side
// over the same ranges of the same file. The simulated phone runs as its own
// process (orvo-phone-sim, generated content), so this process holds only
// the store: its CPU time and peak RSS are the download's. Each round runs
//   - AppStore::downloadSelectedTake: 8 MiB ranges over one pinned TLS
//     connection, streamed into the partial file, hashed while written,
//     verified, moved into place;
//   - curl --next: the same ranges with the same headers on one connection,
//     written to one file (no verification);
//   - the same curl run followed by sha256sum of its file;
// and the best of the rounds is compared. CPU time and peak RSS come from
// getrusage (this process for the store, wait4 for each child).
//
//   orvo-bench-range-download [size MiB, default 1024] [rounds, default 3]
#include "model/ORVOLibrary.h"
#include "model/PairingRequest.h"
#include "model/PairingResponse.h"
#include "store/AppStore.h"
#include "transfer/TransferProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace orvo;

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0; // user + system
    long peakRssKiB = 0;
    long rssBeforeKiB = 0; // the process's peak before the download started
    double serverCpuSeconds = 0;
};

double cpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A child process with its standard output going to a file or a pipe.
struct Child {
    pid_t pid = -1;
    int outputFd = -1; // the read end, when output goes to a pipe
};

Child spawn(const std::vector<std::string>& arguments, const QString& outputPath = QString())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (outputPath.isEmpty()) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, QFile::encodeName(outputPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[1]);
        child.outputFd = pipeFds[0];
    }
    return child;
}

// Waits for the child; nothing when it failed.
bool succeeded(const Child& child)
{
    int status = 0;
    return ::waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command under GNU time, which reports its CPU time and peak RSS: a
// child spawned from this process would count this process's RSS as its
// own peak (Linux keeps the larger of the two across exec).
std::vector<std::string> timed(std::vector<std::string> command, const QString& reportPath)
{
    command.insert(command.begin(), {"/usr/bin/time", "-f", "%U %S %M", "-o", reportPath.toStdString()});
    return command;
}

std::optional<Measure> timedMeasure(const Child& child, Clock::time_point started, const QString& reportPath)
{
    if (child.pid < 0 || !succeeded(child))
        return std::nullopt;
    Measure measure;
    measure.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = report.readAll().trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    measure.cpuSeconds = fields[0].toDouble() + fields[1].toDouble();
    measure.peakRssKiB = fields[2].toLong();
    return measure;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    return bytes;
}

// utime + stime of a running process, from /proc.
double processCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) / ticks : 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

// Removed files of earlier runs are trimmed (the "discard" mount option)
// by the next journal commit, which the store's final flush would then pay
// for: every run starts with them settled.
void settle(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// The simulated phone, as its own process: what it printed at start.
struct Phone {
    Child process;
    QUrl catalogURL;
    QString fingerprint;
    QString code;
    QMap<QString, QString> txt;

    DiscoveredDevice device() const
    {
        DiscoveredDevice d;
        d.serviceName = QStringLiteral("Benchmark Phone");
        d.serviceType = QStringLiteral("_orvo-transfer._tcp.");
        d.catalogURL = catalogURL;
        d.deviceId = txt.value(QStringLiteral("deviceId"));
        d.sessionId = txt.value(QStringLiteral("sessionId"));
        d.certificateSHA256 = fingerprint;
        d.pairPath = txt.value(QStringLiteral("pair"));
        d.foregroundOnly = true;
        return d;
    }
};

std::optional<Phone> startPhone(const QString& executable, qint64 sizeMiB)
{
    Phone phone;
    phone.process = spawn({executable.toStdString(), "--address", "127.0.0.9", "--name", "Benchmark Phone",
        "--generate", "bench.mov=" + std::to_string(sizeMiB) + "M"});
    if (phone.process.pid < 0)
        return std::nullopt;
    // It prints its lines once the content's digest is known; "txt:" last.
    QByteArray printed;
    char c = 0;
    while (!printed.contains("txt:") || !printed.endsWith('\n')) {
        if (::read(phone.process.outputFd, &c, 1) != 1)
            return std::nullopt;
        printed.append(c);
    }
    for (const QByteArray& line : printed.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QString value = text.section(QLatin1Char(':'), 1).trimmed();
        if (text.startsWith(QLatin1String("catalog:")))
            phone.catalogURL = QUrl(value);
        else if (text.startsWith(QLatin1String("fingerprint:")))
            phone.fingerprint = value;
        else if (text.startsWith(QLatin1String("code:")))
            phone.code = value;
        else if (text.startsWith(QLatin1String("txt:")))
            for (const QString& entry : value.split(QLatin1Char(' ')))
                phone.txt.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    return phone;
}

// A bearer token for curl, from a pairing made with curl itself.
std::optional<QByteArray> pairWithCurl(const Phone& phone, const QString& folder)
{
    PairingRequest request;
    request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    request.collectorId = QStringLiteral("benchmark-curl");
    request.collectorName = QStringLiteral("Benchmark curl");
    request.pairingCode = phone.code;
    request.certificateSHA256 = phone.fingerprint;
    const QString replyPath = QDir(folder).filePath(QStringLiteral("pairing.json"));
    const QUrl url = TransferProtocol::endpoint(phone.catalogURL, phone.txt.value(QStringLiteral("pair")));
    const Child curl = spawn({"curl", "-sS", "-k", "--http1.1", "-X", "POST", "-H", "Content-Type: application/json",
                                 "--data-binary", request.encode().toStdString(), url.toString().toStdString()},
        replyPath);
    if (curl.pid < 0 || !succeeded(curl))
        return std::nullopt;
    QFile reply(replyPath);
    if (!reply.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PairingResponse::decode(reply.readAll()).bearerToken.toLatin1();
}

std::vector<std::string> curlRanges(const Phone& phone, const QByteArray& token, const QUrl& url, qint64 size)
{
    std::vector<std::string> arguments{"curl"};
    for (qint64 start = 0; start < size; start += TransferProtocol::chunkSize) {
        const qint64 end = std::min(size, start + TransferProtocol::chunkSize) - 1;
        if (start > 0)
            arguments.push_back("--next");
        for (const std::string& argument : {std::string("-sS"), std::string("-k"), std::string("--http1.1"),
                 std::string("-H"), "Authorization: Bearer " + token.toStdString(), std::string("-H"),
                 "X-ORVO-Session-ID: " + phone.txt.value(QStringLiteral("sessionId")).toStdString(), std::string("-H"),
                 "Range: bytes=" + std::to_string(start) + '-' + std::to_string(end), std::string("-H"),
                 std::string("Accept-Encoding: identity"), url.toString(QUrl::FullyEncoded).toStdString()})
            arguments.push_back(argument);
    }
    return arguments;
}

// The benchmark clip as the phone's catalog names it.
struct ClipFile {
    QUrl url;
    qint64 size = 0;
    QString sha256;
};

// A store on its own library and recordings folders below `folder`, paired
// with the phone, its one take selected.
std::unique_ptr<AppStore> pairedStore(const Phone& phone, const QString& folder)
{
    AppStoreServices services;
    services.revealFile = [](const QString&) {};
    auto store = std::make_unique<AppStore>(QDir(folder).filePath(QStringLiteral("support")),
        QDir(folder).filePath(QStringLiteral("recordings")), services);
    if (!QCoro::waitFor(store->pairAndConnect(phone.device(), phone.code, true)))
        return nullptr;
    const ORVOProject& project = store->library().projects.first();
    store->setSelectedProjectID(project.id);
    store->setSelectedTakeID(project.takes.first().id);
    return store;
}

std::optional<ClipFile> clipFile(const Phone& phone, const QString& folder)
{
    const auto store = pairedStore(phone, folder);
    if (!store)
        return std::nullopt;
    const ORVOClip clip = store->selectedTake()->clips.first();
    ClipFile file{TransferProtocol::resolvedClipURL(*clip.remoteURL, clip.id, phone.catalogURL, false), *clip.sizeBytes,
        clip.sha256};
    QCoro::waitFor(store->endAllTransferSessions());
    return file;
}

// One verified download by the store, timed from downloadSelectedTake's
// start to its end (pairing excluded).
std::optional<Measure> storeDownload(const Phone& phone, const QString& folder)
{
    const auto removeFolder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    const auto store = pairedStore(phone, folder);
    if (!store)
        return std::nullopt;
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const double serverBefore = processCpuSeconds(phone.process.pid);
    const auto started = Clock::now();
    QCoro::waitFor(store->downloadSelectedTake());
    Measure measure;
    measure.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    measure.serverCpuSeconds = processCpuSeconds(phone.process.pid) - serverBefore;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    measure.cpuSeconds = cpuOf(after) - cpuOf(before);
    measure.peakRssKiB = after.ru_maxrss;
    measure.rssBeforeKiB = before.ru_maxrss;

    const std::optional<QString> localPath = store->selectedTake()->clips.first().localPath;
    if (store->errorMessage() || !localPath) {
        std::fprintf(stderr, "store download failed: %s\n", qPrintable(store->errorMessage().value_or(QString())));
        return std::nullopt;
    }
    QCoro::waitFor(store->endAllTransferSessions());
    return measure;
}

std::optional<Measure> curlDownload(
    const Phone& phone, const QByteArray& token, const ClipFile& clip, const QString& folder, bool thenHash)
{
    const QString path = QDir(folder).filePath(QStringLiteral("curl.mov"));
    const QString report = QDir(folder).filePath(QStringLiteral("time.txt"));
    QFile::remove(path);
    const double serverBefore = processCpuSeconds(phone.process.pid);
    const auto started = Clock::now();
    const Child curl = spawn(timed(curlRanges(phone, token, clip.url, clip.size), report), path);
    std::optional<Measure> measure = timedMeasure(curl, started, report);
    if (!measure)
        return std::nullopt;
    measure->serverCpuSeconds = processCpuSeconds(phone.process.pid) - serverBefore;
    if (thenHash) {
        const Child sha = spawn(timed({"sha256sum", path.toStdString()}, report));
        const QByteArray printed = readAll(sha.outputFd);
        ::close(sha.outputFd);
        const std::optional<Measure> hashed = timedMeasure(sha, started, report);
        if (!hashed || !printed.startsWith(clip.sha256.toLatin1())) {
            std::fprintf(stderr, "sha256sum of curl's file does not match\n");
            return std::nullopt;
        }
        measure->seconds = hashed->seconds;
        measure->cpuSeconds += hashed->cpuSeconds;
        measure->peakRssKiB = std::max(measure->peakRssKiB, hashed->peakRssKiB);
    } else if (QFileInfo(path).size() != clip.size) {
        std::fprintf(stderr, "curl's file has the wrong size\n");
        return std::nullopt;
    }
    QFile::remove(path);
    return measure;
}

void print(const char* name, const Measure& m, qint64 size)
{
    std::printf("  %-20s %6.2f s  %5.0f MiB/s  cpu %5.2f s  peak RSS %5.1f MB", name, m.seconds,
        double(size) / (1024.0 * 1024.0) / m.seconds, m.cpuSeconds, double(m.peakRssKiB) / 1024.0);
    if (m.rssBeforeKiB > 0)
        std::printf(" (%.1f MB before)", double(m.rssBeforeKiB) / 1024.0);
    std::printf("  server cpu %5.2f s\n", m.serverCpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    if (sizeMiB < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [size MiB] [rounds]\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    std::printf("load %s; generating %lld MiB...\n", qPrintable(loadAverage()), static_cast<long long>(sizeMiB));
    std::fflush(stdout);
    std::optional<Phone> phone = startPhone(QStringLiteral(ORVO_PHONE_SIM), sizeMiB);
    if (!phone) {
        std::fprintf(stderr, "the phone simulator did not start\n");
        return 1;
    }
    const auto stopPhone = qScopeGuard([&] {
        ::kill(phone->process.pid, SIGTERM);
        ::waitpid(phone->process.pid, nullptr, 0);
        ::close(phone->process.outputFd);
    });
    const std::optional<QByteArray> token = pairWithCurl(*phone, folder.path());
    if (!token) {
        std::fprintf(stderr, "curl could not pair\n");
        return 1;
    }

    const QString storeFolder = QDir(folder.path()).filePath(QStringLiteral("store"));
    const std::optional<ClipFile> clip = clipFile(*phone, QDir(folder.path()).filePath(QStringLiteral("catalog")));
    if (!clip) {
        std::fprintf(stderr, "the store could not pair\n");
        return 1;
    }

    const char* names[3] = {"downloadSelectedTake", "curl", "curl + sha256sum"};
    std::optional<Measure> best[3];
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d (load %s)\n", round, qPrintable(loadAverage()));
        // The order alternates, so that neither side always meets a warmer
        // page cache or a quieter moment.
        for (int step = 0; step < 3; ++step) {
            const int which = round % 2 ? step : 2 - step;
            settle(folder.path());
            const std::optional<Measure> measured = which == 0
                ? storeDownload(*phone, storeFolder)
                : curlDownload(*phone, *token, *clip, folder.path(), which == 2);
            if (!measured)
                return 1;
            print(names[which], *measured, clip->size);
            if (!best[which] || measured->seconds < best[which]->seconds)
                best[which] = measured;
        }
        std::fflush(stdout);
    }
    std::printf("best of %d (load %s):\n", rounds, qPrintable(loadAverage()));
    for (int which = 0; which < 3; ++which)
        print(names[which], *best[which], clip->size);
    std::printf("ratio (curl time / store time): %.2fx curl, %.2fx curl + sha256sum\n",
        best[1]->seconds / best[0]->seconds, best[2]->seconds / best[0]->seconds);
    return 0;
}
