// The store's load and save of a large "library.json" beside a raw Qt parse
// and write of the same file, in one run. A generated library (4 clips a
// take, 25 takes a project, 10 anchors a clip, every field in use) is
// written once; then, best of the rounds:
//   - raw parse: read the file, QJsonDocument::fromJson;
//   - raw reference: raw parse, toJson(Indented), QSaveFile write and commit;
//   - load: an AppStore started on the folder (reads and decodes the file);
//   - edit: setReferenceCamera and renameSelectedProject on that store, each
//     a whole main-thread operation with its save;
//   - today's codec: ORVOLibrary::decode / encode plus the atomic write, the
//     tree-building reader and writer, for comparison.
// Peak RSS comes from separate child processes (this binary again), one per
// step, each reporting its own VmHWM: raw parse, raw reference, load plus
// one save, and today's codec.
//
//   orvo-bench-library-store [clips, default 10000] [rounds, default 3]
#include "model/AtomicFile.h"
#include "model/ORVOLibrary.h"
#include "store/AppStore.h"
#include "store/LibraryCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace orvo;

namespace {

using SteadyClock = std::chrono::steady_clock;

// One full project holds 4 x 25 = 100 clips and 1,000 anchors, so the default 10,000 clips make
// 100 projects with 100,000 anchors.
constexpr int clipsPerTake = 4;
constexpr int takesPerProject = 25;
constexpr int anchorsPerClip = 10;

// Fills takes and projects in order until the count is reached, so the last ones may be short: 10
// clips give one project with takes of 4, 4 and 2. Nothing here depends on the clock or on chance,
// so the same count always gives the same library. The count must be at least 1, because the edits
// work on the last project.
ORVOLibrary generate(int clips)
{
    ORVOLibrary library;
    int made = 0;
    for (int p = 0; made < clips; ++p) {
        // The index is padded to 12 digits, which keeps the ID in the shape of a UUID; the
        // revision cycles from 1 to 7.
        ORVOProject project{.id = QStringLiteral("6f1c2a3e-0000-4000-8000-%1").arg(p, 12, 10, QLatin1Char('0')),
            .name = QStringLiteral("Harbour documentary, episode %1").arg(p),
            .revision = p % 7 + 1};
        for (int t = 0; t < takesPerProject && made < clips; ++t) {
            // The numbering starts again in every project, so a take ID is unique only within its
            // project.
            const QString takeID = QStringLiteral("take-20261201-%1").arg(t, 6, 10, QLatin1Char('0'));
            ORVOTake take{.id = takeID,
                .projectNameAtCapture = project.name,
                .projectRevisionAtCapture = project.revision,
                .createdAt = QStringLiteral("2026-12-01T10:15:00Z"),
                .referenceCameraId = QStringLiteral("cam-a"),
                .timelineFPS = QStringLiteral("30000/1001"),
                .sourceManifestPath = QStringLiteral("/media/crew/card-%1/source-manifest.json").arg(t)};
            for (int c = 0; c < clipsPerTake && made < clips; ++c, ++made) {
                // Unlike the take's number, this one runs through the whole library. Clip 5 is the
                // second clip of the second take: clip-00000005 with the file CAM1_000005.mov.
                const QString clipID = QStringLiteral("clip-%1").arg(made, 8, 10, QLatin1Char('0'));
                const QString fileName = QStringLiteral("CAM%1_%2.mov").arg(c).arg(made, 6, 10, QLatin1Char('0'));
                // The digest is made up but has the right length: 16 hex digits repeated four
                // times are 64 characters. The unsigned product wraps by definition, and as the
                // multiplier is odd, different clips get different digests.
                ORVOClip clip{.id = clipID,
                    .cameraId = QStringLiteral("cam-%1").arg(QChar(u'a' + c)),
                    .fileName = fileName,
                    .localPath = QStringLiteral("/home/crew/Videos/Orvo/%1/%2/%3").arg(project.id, takeID, fileName),
                    .remoteURL = QStringLiteral("https://192.168.1.%1:8443/orvo/v1/files/%2").arg(20 + c).arg(clipID),
                    .sizeBytes = 1073741824LL + made,
                    .sha256 = QStringLiteral("%1")
                                  .arg(quint64(made) * 0x9E3779B97F4A7C15ULL, 16, 16, QLatin1Char('0'))
                                  .repeated(4),
                    .anchorMeaning = QStringLiteral("same-event-reference-media-seconds")};
                // For clip 5 (c = 1) and a = 2 the source time is 24.691356 + 0.005 = 24.696356
                // and the reference time 24.691356 + 0.0421 = 24.733456. The confidence stays
                // between 0.90 and 0.99, and the uncertainty cycles through four values from 0.25
                // to 0.625.
                for (int a = 0; a < anchorsPerClip; ++a)
                    clip.anchors.append(TimingAnchor{.sourceSeconds = 12.345678 * a + made * 0.001,
                        .referenceSeconds = 12.345678 * a + 0.0421 * c,
                        .confidence = 0.9 + 0.01 * (a % 10),
                        .uncertaintyMs = 0.25 + 0.125 * (a % 4)});
                clip.mediaKind = QStringLiteral("video");
                clip.hasVideo = true;
                clip.hasAudio = c % 2 == 0;
                // Dereferencing is valid because the initialiser above has set remoteURL; the two
                // must stay in this order.
                clip.timingSidecarURL = *clip.remoteURL + QStringLiteral(".timing.json");
                clip.timingSidecarSHA256 = clip.sha256;
                clip.deviceId = QStringLiteral("device-%1").arg(c);
                clip.deviceName = QStringLiteral("Camera phone %1").arg(QChar(u'A' + c));
                clip.originCatalogRevision = 40 + t;
                take.clips.append(std::move(clip));
            }
            project.takes.append(std::move(take));
        }
        library.projects.append(std::move(project));
    }
    return library;
}

// A failure ends the whole process, since no figure would mean anything without the file. In a
// child the exit code makes the parent stop as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short write
// leaves an existing target as it was.
void writeWithQt(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// The steps, each also a child process of its own for peak RSS.
void rawParse(const QString& file)
{
    // fromJson returns a null document for bad input, which the check below turns into a failure
    // instead of a very fast parse. The document is freed at the end of the function, so that time
    // counts towards the step.
    const QJsonDocument document = QJsonDocument::fromJson(readAll(file));
    if (!document.isObject())
        std::exit(3);
}

void rawReference(const QString& file)
{
    QByteArray written;
    {
        // The inner scope frees the document before the write, so only the text is still held
        // then.
        const QJsonDocument document = QJsonDocument::fromJson(readAll(file));
        written = document.toJson(QJsonDocument::Indented);
    }
    // The result goes beside the library, which stays unchanged for the next steps.
    writeWithQt(file + QStringLiteral(".raw"), written);
}

// The constructor does the loading and reports trouble through errorMessage. Without the check, a
// failed load would be timed as if it were a quick one.
std::unique_ptr<AppStore> startStore(const QString& folder)
{
    auto store = std::make_unique<AppStore>(folder, folder + QStringLiteral("/recordings"));
    if (store->errorMessage()) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(*store->errorMessage()));
        std::exit(3);
    }
    return store;
}

// The last project's middle take: the selection an edit works on.
void selectAnEditedTake(AppStore& store)
{
    // Needs a library with at least one project. A full project of 25 takes gives take 12, a
    // single take gives take 0.
    const ORVOProject& project = store.library().projects.last();
    store.setSelectedProjectID(project.id);
    store.setSelectedTakeID(project.takes.at(project.takes.size() / 2).id);
}

// Even rounds set cam-c and odd ones cam-b, while the generated takes have cam-a. In main's loop
// each round therefore changes what the round before has saved.
void editReferenceCamera(AppStore& store, int round)
{
    store.setReferenceCamera(round % 2 ? QStringLiteral("cam-b") : QStringLiteral("cam-c"));
    if (store.errorMessage())
        std::exit(4);
}

void loadAndSave(const QString& folder)
{
    auto store = startStore(folder);
    selectAnEditedTake(*store);
    editReferenceCamera(*store, 0);
}

// The same work as loadAndSave with the tree codec: read everything, change one value, write
// everything. The output has a name of its own, so library.json is not replaced.
void todayLoadAndSave(const QString& folder)
{
    const QString path = folder + QStringLiteral("/library.json");
    ORVOLibrary library = ORVOLibrary::decode(readAll(path));
    library.projects.last().takes.first().referenceCameraId = QStringLiteral("cam-d");
    atomic::replaceFile(path + QStringLiteral(".today"), library.encode());
}

// The clock is steady, so a change of the system time cannot distort a step. A step whose result
// is needed later assigns it to a variable of the caller, which also keeps the freeing of that
// result out of the time.
double secondsOf(const std::function<void()>& step)
{
    const auto start = SteadyClock::now();
    step();
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The high-water mark of this process's resident memory, in KiB: its own
// pages only (a spawned child's rusage would also count the parent's).
long ownPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   123456 kB": mid(6) drops the label, trimmed the blanks, and
    // the first word left is the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    // Reached when the system's status file has no such line.
    return -1;
}

// Runs this binary as `--child <step> <path>` and returns its peak RSS in
// KiB.
long childPeakKiB(const char* step, const QString& path)
{
    QProcess child;
    // Error messages pass straight through to the terminal, so the captured output is the number
    // alone. A step must therefore print nothing to standard output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(step), path});
    // No time limit, as a step on a very large library may take long.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", step);
        std::exit(2);
    }
    return child.readAllStandardOutput().trimmed().toLong();
}

// What the path means depends on the step: the raw steps take library.json itself, the other two
// the folder that holds it.
int runChild(const char* step, const QString& path)
{
    const std::string name(step);
    if (name == "raw-parse")
        rawParse(path);
    else if (name == "raw-reference")
        rawReference(path);
    else if (name == "load-save")
        loadAndSave(path);
    else if (name == "today-load-save")
        todayLoadAndSave(path);
    else
        return 2;
    // By now the step has freed its memory, but the high-water mark still shows the most it ever
    // held.
    std::printf("%ld\n", ownPeakKiB());
    return 0;
}

// Keeps the shortest time, as other load on the machine can only make a step slower. The start
// value is larger than any real time, so the first round always replaces it.
struct Best {
    double value = 1e300;
    void add(double seconds) { value = std::min(value, seconds); }
};

// The targets hold at their own sizes: the edit and the load at 10,000
// clips, the load with a save at 100,000; peak RSS at every size.
const char* verdict(bool met, bool applies)
{
    if (!applies)
        return "not this size's target";
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the arguments are read as numbers: "--child" would count as 0, become 1
    // clip, and start a whole benchmark inside the child.
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], QString::fromLocal8Bit(argv[3]));

    const int clips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    const QString folder = root.path();
    const QString file = folder + QStringLiteral("/library.json");
    {
        // The streaming encoder writes the file and the tree reader must get an equal library
        // back, so both codecs are known to handle the same content before they are compared. The
        // scope frees the generated library before the first round.
        const ORVOLibrary library = generate(clips);
        atomic::replaceFile(file, library_codec::encode(library));
        if (ORVOLibrary::decode(readAll(file)) != library) {
            std::fprintf(stderr, "the written library does not read back with the tree reader\n");
            return 1;
        }
    }
    const double megabytes = double(QFile(file).size()) / 1e6;
    std::printf("library: %d clips, library.json %.1f MB, %d round(s)\n", clips, megabytes, rounds);

    Best parse, reference, load, edit, rename, loadSave, encode, write, decode, todayLoad, todaySave;
    // The edits save to library.json, so later rounds and the child processes work on the file as
    // last saved, not on the generated one.
    for (int round = 0; round < rounds; ++round) {
        parse.add(secondsOf([&] { rawParse(file); }));
        reference.add(secondsOf([&] { rawReference(file); }));
        std::unique_ptr<AppStore> store;
        // The store is kept outside the step because the edits need it, and so its destruction is
        // not part of the load time.
        const double loaded = secondsOf([&] { store = startStore(folder); });
        load.add(loaded);
        // Selecting is preparation and is left out of the edit's time.
        selectAnEditedTake(*store);
        const double edited = secondsOf([&] { editReferenceCamera(*store, round); });
        edit.add(edited);
        // Adds the two times of one round, so the best sum can be more than the sum of the bests:
        // rounds of 100 + 20 and 90 + 40 give 120, not 110.
        loadSave.add(loaded + edited);
        // The round's number in the name makes every rename a real change.
        rename.add(secondsOf(
            [&] { store->renameSelectedProject(QStringLiteral("Harbour documentary, renamed %1").arg(round)); }));
        store.reset();
        // Read outside the timing, so the decode row covers decoding alone, while the row for
        // today's reader includes the read.
        const QByteArray bytes = readAll(file);
        ORVOLibrary library;
        decode.add(secondsOf([&] { library = library_codec::decode(bytes); }));
        QByteArray encoded;
        encode.add(secondsOf([&] { encoded = library_codec::encode(library, bytes.size()); }));
        write.add(secondsOf([&] { atomic::replaceFile(file + QStringLiteral(".today"), encoded); }));
        todayLoad.add(secondsOf([&] { library = ORVOLibrary::decode(readAll(file)); }));
        todaySave.add(secondsOf([&] { atomic::replaceFile(file + QStringLiteral(".today"), library.encode()); }));
    }

    std::printf("\n%-44s %10s\n", "step (best of the rounds)", "ms");
    const auto row = [](const char* name, const Best& best) { std::printf("%-44s %10.1f\n", name, best.value * 1e3); };
    row("raw parse (read + QJsonDocument::fromJson)", parse);
    row("raw reference (parse + toJson + QSaveFile)", reference);
    row("store load (AppStore start-up)", load);
    row("edit: setReferenceCamera (with its save)", edit);
    row("edit: renameSelectedProject (with its save)", rename);
    row("store load + one save", loadSave);
    row("  of which: streaming decode of the bytes", decode);
    row("  of which: streaming encode", encode);
    row("  of which: atomic write of the bytes", write);
    row("today's reader (read + tree decode)", todayLoad);
    row("today's save (tree encode + atomic write)", todaySave);

    // The children run one after another. The raw steps come first because they leave library.json
    // alone; the store's step saves it again, and the last one reads that result.
    const long parseKiB = childPeakKiB("raw-parse", file);
    const long referenceKiB = childPeakKiB("raw-reference", file);
    const long storeKiB = childPeakKiB("load-save", folder);
    const long todayKiB = childPeakKiB("today-load-save", folder);
    std::printf("\n%-44s %10s\n", "peak RSS (separate processes)", "MiB");
    std::printf("%-44s %10.1f\n", "raw parse", parseKiB / 1024.0);
    std::printf("%-44s %10.1f\n", "raw reference", referenceKiB / 1024.0);
    std::printf("%-44s %10.1f\n", "store load + one save", storeKiB / 1024.0);
    std::printf("%-44s %10.1f\n", "today's codec load + one save", todayKiB / 1024.0);

    // Both sides are best times: a load of 80 ms against a parse of 100 ms gives 0.80x.
    const double loadRatio = load.value / parse.value;
    const double loadSaveRatio = loadSave.value / reference.value;
    // The slower of the two edits has to keep the limit.
    const double editMs = std::max(edit.value, rename.value) * 1e3;
    // The size must match exactly: with 9,999 clips the time targets are reported as not applying.
    const bool small = clips == 10000;
    const bool large = clips == 100000;
    std::printf("\nload / raw parse: %.2fx (target <= 1.0x at 10,000 clips: %s)\n", loadRatio,
        verdict(loadRatio <= 1.0, small));
    std::printf("edit main-thread time: %.1f ms (target <= 250 ms at 10,000 clips: %s)\n", editMs,
        verdict(editMs <= 250, small));
    std::printf("load + one save / raw reference: %.2fx (target <= 1.0x at 100,000 clips: %s)\n", loadSaveRatio,
        verdict(loadSaveRatio <= 1.0, large));
    std::printf("peak RSS store / raw parse: %.2fx (target <= 1.0x: %s)\n", double(storeKiB) / double(parseKiB),
        verdict(storeKiB <= parseKiB, true));
    // This sum is made of two separate bests, unlike the store's load with a save, which pairs the
    // times of one round.
    std::printf("today's codec: load %.2fx raw parse, load + save %.2fx raw reference\n", todayLoad.value / parse.value,
        (todayLoad.value + todaySave.value) / reference.value);
    // A missed target only shows in the text and does not change the exit code.
    return 0;
}
