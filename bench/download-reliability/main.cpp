// Reliability check of the resumable download: the phone breaks the
// connection at a random byte of a random range, over many downloads of a
// multi-range clip. Every interrupted run must leave a partial file that is
// an exact prefix of the clip, ending on a range boundary, and one retry
// after pairing again must complete with a verified file.
//
//   orvo-download-reliability [RUNS] [SEED]

#include "PhoneSimulator.h"
#include "store/AppStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace orvo;
using namespace orvo::phonesim;

namespace {

// Runs a simulated phone and, for each run, a fresh store in a temporary folder, so that no run
// sees another's files. Each run pairs, picks the first take, arms a connection break at a random
// place and downloads. The files on disk then decide the outcome: a finished clip is compared byte
// by byte, while a partial one is checked as a prefix and finished by a second download. The
// process exits with 0 only if every run ended in a verified clip.
constexpr qint64 chunk = 8 * 1024 * 1024;

// Returns the first file below root whose path ends with suffix, or an empty string. Callers start
// the suffix with a slash to match the whole file name; "/Reliability.mov" does not match the
// ".part" file.
QString findFile(const QString& root, const QString& suffix)
{
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            return path;
    }
    return QString();
}

// Rebuilds the clip from its seed, so the comparison does not depend on anything the download
// wrote.
QByteArray contentOf(const SimulatedClip& clip)
{
    QByteArray bytes(clip.sizeBytes, Qt::Uninitialized);
    fillGeneratedBytes(clip.seed, 0, bytes.data(), clip.sizeBytes);
    return bytes;
}

// A file that cannot be opened reads as empty, so callers must check separately that the path was
// found.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 60;
    // Without a given seed a random one is used. It is printed at the end, so that a run can be
    // repeated with the same breaks.
    const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : std::random_device()();
    std::mt19937_64 random(seed);

    PhoneSimulatorConfig config;
    config.address = QStringLiteral("127.0.0.5");
    PhoneSimulator phone(config);
    // Three full ranges and a short one: 3 * 8388608 + 12345 = 25178169 bytes, which the rounding
    // up below counts as 4 ranges.
    SimulatedClip clip = SimulatedClip::generated(QStringLiteral("Reliability.mov"), 3 * chunk + 12345, 99);
    clip.cameraId = QStringLiteral("cam-a");
    phone.addClip(clip);
    const QByteArray content = contentOf(clip);
    const int ranges = int((clip.sizeBytes + chunk - 1) / chunk);

    int interrupted = 0, completedFirstTime = 0, resumedAndVerified = 0, failures = 0;
    qint64 bytesKept = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir root;
        AppStoreServices services;
        services.revealFile = [](const QString&) {};
        AppStore store(root.filePath(QStringLiteral("support")), root.filePath(QStringLiteral("recordings")), services);
        // The phone is shared by all runs, so a fault armed but not used in the last run must not
        // reach this one.
        phone.clearFaults();
        if (!QCoro::waitFor(store.pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true))) {
            std::fprintf(stderr, "run %d: pairing failed\n", run);
            return 2;
        }
        store.setSelectedProjectID(store.library().projects.first().id);
        store.setSelectedTakeID(store.library().projects.first().takes.first().id);

        // Break the connection inside range `breakAt` (one past the last
        // range means no interruption), at a random byte of its body.
        const int breakAt = int(random() % (ranges + 1));
        // The last range holds only 12345 bytes. For breakAt = 4 the difference is negative, so
        // breakByte stays 0 and the modulo is never taken with a length below 1.
        const qint64 rangeLength = std::min(chunk, clip.sizeBytes - qint64(breakAt) * chunk);
        const qint64 breakByte = rangeLength > 0 ? qint64(random() % rangeLength) : 0;
        int rangesWritten = 0;
        // Sets the fault only when the count of written ranges reaches breakAt. The first call
        // covers breakAt = 0; later ones come from the progress signal, so with breakAt = 2 the
        // fault is armed after two ranges.
        const auto arm = [&] {
            if (rangesWritten == breakAt)
                phone.setReplyFault(Route::file, ReplyFault{.dropAfterBodyBytes = breakByte});
        };
        arm();
        QObject::connect(&store, &AppStore::transfersChanged, [&] {
            if (store.transfers().last().message == QStringLiteral("Downloading")) {
                ++rangesWritten;
                arm();
            }
        });
        QCoro::waitFor(store.downloadSelectedTake());
        // The slot captures locals of this run by reference and must not stay connected for the
        // retry, where it would arm the fault again.
        QObject::disconnect(&store, &AppStore::transfersChanged, nullptr, nullptr);

        const QString done = findFile(root.path(), QStringLiteral("/Reliability.mov"));
        if (!done.isEmpty()) {
            const bool ok = readAll(done) == content;
            completedFirstTime += ok;
            failures += !ok;
            continue;
        }
        ++interrupted;
        const QString partialPath = findFile(root.path(), QStringLiteral("/Reliability.mov.part"));
        const QByteArray partial = readAll(partialPath);
        // Only whole ranges may remain. A break inside range 2 should leave 2 * 8388608 = 16777216
        // bytes, and a break inside range 0 an existing but empty file.
        if (partialPath.isEmpty() || partial.size() % chunk != 0 || partial != content.left(partial.size())) {
            std::fprintf(stderr, "run %d: partial file of %lld bytes is not a resumable prefix\n", run,
                (long long)partial.size());
            ++failures;
            continue;
        }
        bytesKept += partial.size();

        phone.clearFaults();
        // The retry uses the same store and folder, so it finds the partial file, and the fault is
        // cleared so that nothing breaks it.
        if (!QCoro::waitFor(store.pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true))) {
            ++failures;
            continue;
        }
        QCoro::waitFor(store.downloadSelectedTake());
        const QString resumed = findFile(root.path(), QStringLiteral("/Reliability.mov"));
        if (!resumed.isEmpty() && readAll(resumed) == content)
            ++resumedAndVerified;
        else {
            std::fprintf(stderr, "run %d: the retry did not complete\n", run);
            ++failures;
        }
    }

    std::printf("seed %u: %d downloads of %lld bytes (%d ranges)\n", seed, runs, (long long)clip.sizeBytes, ranges);
    std::printf("  completed without interruption: %d\n", completedFirstTime);
    std::printf("  interrupted, left a resumable partial: %d (%.1f MiB kept for resuming)\n", interrupted,
        double(bytesKept) / (1024.0 * 1024.0));
    std::printf("  interrupted, then completed by one retry: %d\n", resumedAndVerified);
    std::printf("  failures: %d\n", failures);
    // The sum must also match, so that every run is accounted for by a verified clip.
    return failures == 0 && completedFirstTime + resumedAndVerified == runs ? 0 : 1;
}
