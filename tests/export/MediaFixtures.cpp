/*
 * Makes the media files that tests share and returns their paths. The first mediaFixture call in a
 * process takes a file lock, compares a stamp of the recipes with the stored one, and makes the
 * whole set again if it differs or a file is gone. The steps depend on each other: encoded files
 * first, then those re-muxed from them, then the cut and garbage files, and the stamp last. Errors
 * travel up as exceptions and are kept as text, so later calls in that process report the same
 * failure.
 */
#include "MediaFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <stdexcept>

namespace orvo::test {

namespace {

// One ffmpeg run. The name is relative to the media folder, and its extension selects the
// container unless the arguments give an output -f.
struct Recipe {
    QString name;
    QStringList ffmpegArguments; // input and output options; the output file is appended
};

// The source has no end of its own, so each recipe that uses it needs a limit such as -t or
// -frames:v. Like the other lists at this level it is filled during static initialisation, so
// calling mediaFixture from another file's static initialiser could find it empty.
const QStringList video2s = {
    QStringLiteral("-f"),
    QStringLiteral("lavfi"),
    QStringLiteral("-i"),
    QStringLiteral("testsrc2=size=160x90:rate=30"),
};
// Output options: ffmpeg applies options to the next file named, so these belong after the last
// -i.
const QStringList h264 = {
    QStringLiteral("-c:v"),
    QStringLiteral("libx264"),
    QStringLiteral("-preset"),
    QStringLiteral("ultrafast"),
    QStringLiteral("-pix_fmt"),
    QStringLiteral("yuv420p"),
};

// An endless tone as one more input; two calls in a recipe give two separate inputs.
QStringList sine(int frequency)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(frequency)};
}

// Encoded from test sources; independent of each other.
QList<Recipe> encodedRecipes()
{
    const QStringList twoSeconds = {QStringLiteral("-t"), QStringLiteral("2")};
    const QStringList aac = {QStringLiteral("-c:a"), QStringLiteral("aac")};
    // ntsc.mov lasts 30 * 1001 / 30000 = 1.001 s. two-audio.mov maps its three inputs by number,
    // because ffmpeg would otherwise pick a single audio stream. In matroska.mov the -f option
    // overrides the container that the .mov ending would select.
    return {
        {QStringLiteral("plain.mov"), video2s + sine(440) + twoSeconds + h264 + aac},
        {QStringLiteral("video-only.mov"), video2s + twoSeconds + h264},
        {QStringLiteral("ntsc.mov"),
            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=160x90:rate=30000/1001"), QStringLiteral("-frames:v"),
                QStringLiteral("30")}
                + h264},
        // As a phone writes it: movie and track time scale 600, so 301
        // frames at 30 fps last 6020/600 s.
        {QStringLiteral("timescale-600.mov"),
            video2s
                + QStringList{QStringLiteral("-frames:v"), QStringLiteral("301"),
                    QStringLiteral("-video_track_timescale"), QStringLiteral("600"), QStringLiteral("-movie_timescale"),
                    QStringLiteral("600")}
                + h264},
        {QStringLiteral("audio-only.m4a"), sine(440) + QStringList{QStringLiteral("-t"), QStringLiteral("1")} + aac},
        {QStringLiteral("two-audio.mov"),
            video2s + sine(440) + sine(880)
                + QStringList{QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-map"), QStringLiteral("0"),
                    QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-map"), QStringLiteral("2")}
                + h264 + aac},
        {QStringLiteral("matroska.mov"),
            video2s + QStringList{QStringLiteral("-t"), QStringLiteral("1")} + h264
                + QStringList{QStringLiteral("-f"), QStringLiteral("matroska")}},
        {QStringLiteral("cover.png"),
            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=red:size=32x32"), QStringLiteral("-frames:v"), QStringLiteral("1")}},
    };
}

// Re-muxed from the encoded files (ffmpeg 5.1 ignores the rotation while
// encoding, but writes it when copying).
QList<Recipe> remuxedRecipes(const QString& dir)
{
    // Only the path is built here; nothing is read. That lets allPresent and recipeStamp ask for
    // the recipes before any file exists.
    const QString plain = dir + QStringLiteral("/plain.mov");
    QList<Recipe> recipes;
    // Copying keeps the stored frames at 160x90; just the rotation written beside them differs.
    for (const char* degrees : {"90", "180", "270"})
        recipes.append({QStringLiteral("rotate-%1.mov").arg(QLatin1String(degrees)),
            {QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
                QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(QLatin1String(degrees))}});
    // Input 0 brings the picture track and the sound, so the cover becomes the second video
    // stream, v:1, and is marked there as an attached picture.
    recipes.append({QStringLiteral("cover-art.mp4"),
        {QStringLiteral("-i"), plain, QStringLiteral("-i"), dir + QStringLiteral("/cover.png"), QStringLiteral("-map"),
            QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"),
            QStringLiteral("copy"), QStringLiteral("-disposition:v:1"), QStringLiteral("attached_pic")}});
    // The index at the front, so a cut file still opens and only its
    // samples are missing.
    recipes.append({QStringLiteral("faststart.mov"),
        {QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart")}});
    return recipes;
}

// Runs every recipe at once; throws when one fails.
void runAll(const QList<Recipe>& recipes, const QString& dir)
{
    // A list, because a QProcess can be neither copied nor moved and must stay where it was built.
    // If an exception leaves this function, the destructors kill the ffmpeg runs still going.
    std::list<QProcess> processes;
    for (const Recipe& recipe : recipes) {
        QProcess& process = processes.emplace_back();
        // Puts ffmpeg's error output into what readAll returns, so the exception below can quote
        // it.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Without -y ffmpeg would refuse to replace a file left by an earlier run, and -nostdin
        // keeps it from reading the terminal. The output path has to come last, after the options
        // meant for it.
        process.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                + recipe.ffmpegArguments + QStringList{dir + QLatin1Char('/') + recipe.name});
    }
    // Moves in step with the processes, which were added in recipe order, so the message names the
    // right file.
    auto recipe = recipes.begin();
    for (QProcess& process : processes) {
        // The limit of 60 s starts anew for each process when its turn comes, though all of them
        // have been running since the loop above.
        const bool finished = process.waitForFinished(60000);
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make " + recipe->name.toStdString() + ": "
                + process.readAll().toStdString() + process.errorString().toStdString());
        ++recipe;
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Opening for writing empties an existing file. An empty array writes 0 of 0 bytes and so leaves
// an empty file without an error.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void makeAll(const QString& dir)
{
    // Two rounds, since runAll starts all its recipes together and the second round reads
    // plain.mov and cover.png from the first.
    runAll(encodedRecipes(), dir);
    runAll(remuxedRecipes(dir), dir);

    const QByteArray plain = readAll(dir + QStringLiteral("/plain.mov"));
    // Its index sits at the end, so half a file is no readable movie at all.
    writeAll(dir + QStringLiteral("/truncated.mov"), plain.left(plain.size() / 2));
    const QByteArray faststart = readAll(dir + QStringLiteral("/faststart.mov"));
    writeAll(dir + QStringLiteral("/truncated-faststart.mov"), faststart.left(faststart.size() * 3 / 5));

    QByteArray garbage;
    // A fixed start gives the same 4096 bytes each time. The top byte is taken because the low
    // bits of such a generator repeat after a few steps.
    quint32 state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        garbage.append(char(state >> 24));
    }
    writeAll(dir + QStringLiteral("/garbage.mov"), garbage);
    writeAll(dir + QStringLiteral("/empty.mov"), QByteArray());
}

// Must name the files makeAll writes itself. A name listed here but not written would keep
// allPresent false, and each process would make the whole set again.
const QStringList derivedNames = {
    QStringLiteral("truncated.mov"),
    QStringLiteral("truncated-faststart.mov"),
    QStringLiteral("garbage.mov"),
    QStringLiteral("empty.mov"),
};

// Looks at existence only; whether the contents are current is for the stamp to tell.
bool allPresent(const QString& dir)
{
    QStringList names = derivedNames;
    for (const Recipe& recipe : encodedRecipes() + remuxedRecipes(dir))
        names.append(recipe.name);
    return std::all_of(names.begin(), names.end(),
        [&](const QString& name) { return QFileInfo::exists(dir + QLatin1Char('/') + name); });
}

// What the files are made from; a change makes them again.
QByteArray recipeStamp(const QString& dir)
{
    // The hash covers the recipes but not the code in makeAll, so a change to the cut or garbage
    // files goes unnoticed unless this first line changes too. Re-mux arguments contain the
    // folder, so a moved build folder also gives a new stamp.
    QByteArray text = "v1\n";
    for (const Recipe& recipe : encodedRecipes() + remuxedRecipes(dir))
        text += recipe.name.toUtf8() + ' ' + recipe.ffmpegArguments.join(QLatin1Char(' ')).toUtf8() + '\n';
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// Holds an exclusive lock between processes for as long as the object lives. Closing the
// descriptor releases it, which the kernel also does when a process dies. O_CLOEXEC keeps the
// ffmpeg children from inheriting the descriptor and with it the lock.
struct FileLock {
    int fd;
    explicit FileLock(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // Blocks until the present holder lets go.
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0)
            return;
        // The destructor does not run for an object whose constructor throws, so the descriptor is
        // closed here.
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot lock " + path.toStdString());
    }
    // A copy would close the same descriptor twice.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { ::close(fd); }
};

QString ensureFixtures()
{
    const QString dir = QStringLiteral(ORVO_EXPORT_MEDIA_DIR);
    QDir().mkpath(dir);
    // Taken before the stamp is read, so a process that had to wait finds the finished set and
    // returns without making anything.
    const FileLock lock(dir + QStringLiteral("/.lock"));
    const QString stampPath = dir + QStringLiteral("/.stamp");
    const QByteArray stamp = recipeStamp(dir);
    QFile existing(stampPath);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == stamp && allPresent(dir))
        return dir;
    // The old stamp goes first and the new one is written last. If makeAll throws or the process
    // is killed, no stamp is left and the next process starts over.
    QFile::remove(stampPath);
    makeAll(dir);
    writeAll(stampPath, stamp);
    return dir;
}

} // namespace

// The name is not checked: an unknown one gives a path to no file.
QString mediaFixture(const QString& name)
{
    static std::once_flag once;
    static QString dir;
    static std::string failure;
    // The exception is caught inside, because call_once counts a call that throws as not done, and
    // each later test would run ffmpeg again. With the text kept, later calls fail at once for the
    // same reason.
    std::call_once(once, [] {
        try {
            dir = ensureFixtures();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    if (!failure.empty())
        throw std::runtime_error("media fixtures: " + failure);
    return dir + QLatin1Char('/') + name;
}

} // namespace orvo::test
