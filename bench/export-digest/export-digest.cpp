// The export's clip checks against the command-line tools, side by side on
// the same files in one run. Each round times
//   - DriftEngine::exportTake of one take of all clips: every clip's digest
//     and media inspection (side by side), the fit, the package written;
//   - the reference: `openssl dgst -sha256` and then `ffprobe` of each clip,
//     one clip after another;
// in alternating order, from the page cache (every file is read once before
// the first round). The best round of each is compared; the target is the
// export at least 3x faster than the reference. The digests of the export's
// report are checked against openssl's first.
//
//   orvo-bench-export-digest [MiB per clip, default 1024] [clips, default 4] [rounds, default 3]
#include "LatenessProbe.h"
#include "export/AlignmentReport.h"
#include "export/DriftEngine.h"
#include "model/OrvoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

using namespace orvo;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int width = 1280;
constexpr int height = 720;
constexpr qint64 frameBytes = qint64(width) * height * 2; // uyvy422
constexpr int rate = 30;

// Runs a program to its end; its standard output, or nothing on a failure.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// A movie of uncompressed frames, so that its size is what was asked for
// (to a frame) and media inspection still reads a real container.
bool makeClip(const QString& path, qint64 mib)
{
    const qint64 frames = std::max<qint64>(8, (mib * 1048576 + frameBytes - 1) / frameBytes);
    return run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(width).arg(height).arg(rate), QStringLiteral("-frames:v"),
            QString::number(frames), QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
            QStringLiteral("uyvy422"), path})
        .has_value();
}

// Five anchors spread over the clip, no drift: a fit the export accepts.
QList<TimingAnchor> anchorsOver(double duration)
{
    QList<TimingAnchor> anchors;
    for (const double at : {0.1, 0.3, 0.5, 0.7, 0.9})
        anchors.append(TimingAnchor{.sourceSeconds = at * duration,
            .referenceSeconds = at * duration,
            .confidence = 0.95,
            .uncertaintyMs = 0.1});
    return anchors;
}

bool readThrough(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (file.read(buffer.data(), buffer.size()) > 0) {
    }
    return true;
}

struct Timing {
    double seconds = INFINITY;
    double cpu = 0; // of this process, over the best round
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int clipCount = argc > 2 ? QByteArray(argv[2]).toInt() : 4;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 3;
    if (mib <= 0 || clipCount <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: orvo-bench-export-digest [MiB per clip] [clips] [rounds]\n");
        return 2;
    }

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const QString first = root.filePath(QStringLiteral("cam-0.mov"));
    std::printf("Making %d clips of %lld MiB in %s\n", clipCount, mib, qPrintable(root.path()));
    std::fflush(stdout);
    if (!makeClip(first, mib))
        return 1;
    const MediaInfo media = DriftEngine::mediaInfo(first);

    ORVOTake take{.id = QStringLiteral("bench"),
        .referenceCameraId = QStringLiteral("cam-0"),
        .timelineFPS = QString::number(rate),
        .clips = {}};
    QStringList paths;
    QStringList digests;
    for (int i = 0; i < clipCount; ++i) {
        const QString path = root.filePath(QStringLiteral("cam-%1.mov").arg(i));
        if (i > 0 && !QFile::copy(first, path))
            return 1;
        if (!readThrough(path))
            return 1;
        const std::optional<QByteArray> openssl = run(
            QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), path});
        if (!openssl)
            return 1;
        digests.append(QString::fromLatin1(openssl->left(64)));
        ORVOClip clip{.id = QStringLiteral("clip-%1").arg(i),
            .cameraId = QStringLiteral("cam-%1").arg(i),
            .fileName = QFileInfo(path).fileName(),
            .localPath = path,
            .sha256 = digests.last()};
        if (i > 0) {
            clip.anchorMeaning = QStringLiteral("same-event-reference-media-seconds");
            clip.anchors = anchorsOver(media.duration);
        }
        take.clips.append(clip);
        paths.append(path);
    }
    const ORVOProject project{
        .id = QStringLiteral("bench"), .name = QStringLiteral("Bench"), .revision = 1, .takes = {}};

    const auto orvoRound = [&](int round) {
        const QString parent = root.filePath(QStringLiteral("exports-%1").arg(round));
        QDir().mkpath(parent);
        const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
        const auto start = SteadyClock::now();
        const QString folder = DriftEngine::exportTake(project, take, parent);
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        const double cpu = bench::cpuSeconds(RUSAGE_SELF) - cpuBefore;
        QFile reportFile(folder + QStringLiteral("/alignment-report.json"));
        if (!reportFile.open(QIODevice::ReadOnly))
            throw OrvoError(QStringLiteral("no report"));
        const AlignmentReport report = AlignmentReport::decode(reportFile.readAll());
        for (int i = 0; i < clipCount; ++i)
            if (report.clips.value(i).sha256 != digests[i])
                throw OrvoError(QStringLiteral("the export's digest of clip %1 is not openssl's").arg(i));
        QDir(folder).removeRecursively();
        return Timing{seconds, cpu};
    };
    const auto referenceRound = [&] {
        const auto start = SteadyClock::now();
        for (const QString& path : paths) {
            if (!run(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), path})
                || !run(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                        QStringLiteral("-show_streams"), path}))
                throw OrvoError(QStringLiteral("the reference failed"));
        }
        return Timing{std::chrono::duration<double>(SteadyClock::now() - start).count(), 0};
    };

    Timing orvo;
    Timing reference;
    try {
        for (int round = 0; round < rounds; ++round) {
            // Alternating, so that neither side always runs first.
            Timing a;
            Timing b;
            if (round % 2 == 0) {
                a = orvoRound(round);
                b = referenceRound();
            } else {
                b = referenceRound();
                a = orvoRound(round);
            }
            std::printf("round %d: export %.3f s (%.2f cores), openssl + ffprobe %.3f s\n", round + 1, a.seconds,
                a.cpu / a.seconds, b.seconds);
            std::fflush(stdout);
            if (a.seconds < orvo.seconds)
                orvo = a;
            reference.seconds = std::min(reference.seconds, b.seconds);
        }
    } catch (const OrvoError& error) {
        std::fprintf(stderr, "orvo-bench-export-digest: %s\n", error.what());
        return 1;
    }

    const double total = double(mib) * clipCount;
    std::printf("best of %d, %d clips of %lld MiB:\n", rounds, clipCount, mib);
    std::printf("  export           %8.3f s  %7.0f MiB/s  %.2f cores\n", orvo.seconds, total / orvo.seconds,
        orvo.cpu / orvo.seconds);
    std::printf("  openssl+ffprobe  %8.3f s  %7.0f MiB/s\n", reference.seconds, total / reference.seconds);
    std::printf("  export faster by %.2fx (target 3x)\n", reference.seconds / orvo.seconds);
    return 0;
}
