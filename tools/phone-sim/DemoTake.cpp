#include "DemoTake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace orvo::phonesim {

namespace {

const QString kSameEventMeaning = QStringLiteral("same-event-reference-media-seconds");
constexpr int kAnchorsPerClip = 9;

// Holds an exclusive lock on a file while the media are made, so that two
// simulators started on one folder do not both write them.
class FolderLock {
public:
    explicit FolderLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
            if (m_fd >= 0)
                ::close(m_fd);
            throw std::runtime_error("phone simulator: cannot lock " + path.toStdString());
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { ::close(m_fd); }

private:
    int m_fd;
};

// H.264 and AAC in a QuickTime movie with its index in front, as a phone
// writes them; written under a temporary name and renamed when complete.
void makeClip(const DemoCamera& camera, const QString& path)
{
    const QString partial = path + QStringLiteral(".part");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            camera.picture + QStringLiteral("=size=640x360:rate=30"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(camera.toneHz),
            QStringLiteral("-t"), QString::number(camera.durationSeconds), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
            QStringLiteral("-f"), QStringLiteral("mov"), partial});
    // No time limit: ffmpeg ends on its own, however busy the machine is.
    const bool finished = ffmpeg.waitForStarted(-1) && ffmpeg.waitForFinished(-1);
    if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        QFile::remove(partial);
        throw std::runtime_error("phone simulator: ffmpeg could not make " + camera.fileName.toStdString()
            + " (the demo take needs the ffmpeg command): " + ffmpeg.errorString().toStdString() + " "
            + ffmpeg.readAll().trimmed().toStdString());
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("phone simulator: cannot write " + path.toStdString());
}

} // namespace

QList<DemoCamera> demoCameras()
{
    return {
        {QStringLiteral("A-cam"), QStringLiteral("A001.mov"), QStringLiteral("testsrc2"), 440, 0.0, 8.0},
        {QStringLiteral("B-cam"), QStringLiteral("B001.mov"), QStringLiteral("smptehdbars"), 660, 0.5, 7.5},
        {QStringLiteral("C-cam"), QStringLiteral("C001.mov"), QStringLiteral("testsrc"), 880, 1.2, 6.8},
    };
}

QList<TimingAnchor> demoAnchors(const DemoCamera& camera)
{
    // From 4 % to 96 % of the clip, evenly: well inside the coverage and gap
    // limits however the container rounds the duration.
    QList<TimingAnchor> anchors;
    for (int i = 0; i < kAnchorsPerClip; ++i) {
        const double source = camera.durationSeconds * (0.04 + 0.92 * i / (kAnchorsPerClip - 1));
        anchors.append(TimingAnchor{.sourceSeconds = source,
            .referenceSeconds = camera.startSeconds + source,
            .confidence = 0.95,
            .uncertaintyMs = 1.5});
    }
    return anchors;
}

QList<SimulatedClip> demoTake(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("phone simulator: cannot create " + folder.toStdString());
    const QDir dir(folder);
    QList<SimulatedClip> clips;
    const FolderLock lock(dir.filePath(QStringLiteral(".making")));
    for (const DemoCamera& camera : demoCameras()) {
        const QString path = dir.filePath(camera.fileName);
        if (!QFileInfo(path).isFile())
            makeClip(camera, path);
        SimulatedClip clip = SimulatedClip::fromFile(path);
        clip.cameraId = camera.cameraId;
        clip.anchorMeaning = kSameEventMeaning;
        clip.anchors = demoAnchors(camera);
        clips.append(clip);
    }
    return clips;
}

} // namespace orvo::phonesim
