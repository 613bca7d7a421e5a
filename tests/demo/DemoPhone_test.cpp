// The demo phone as run.sh --demo starts it, taken through the store and the
// export engine as a new user would: pair with the printed code, load the
// catalog, download and verify the take, choose the reference camera and
// export a package an editor can open.
#include "DemoTake.h"
#include "export/AlignmentReport.h"
#include "model/SourceManifest.h"
#include "store/AppStore.h"
#include "support/AwaitInTest.h"
#include "support/Printing.h"
#include "transfer/DiscoveryRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

const QString kProjectId = QStringLiteral("A0B1C2D3-E4F5-4061-8273-94A5B6C7D8E9");

// The simulator program, started on a loopback address of its own with the
// demo take, and what it prints on start ("key: value" lines).
class DemoPhoneProgram {
public:
    explicit DemoPhoneProgram(const QString& takeFolder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ORVO_PHONE_SIM),
            {QStringLiteral("--address"), QStringLiteral("127.0.0.32"), QStringLiteral("--name"),
                QStringLiteral("Demo Phone"), QStringLiteral("--demo-take"), takeFolder});
        // It prints once the take is made and hashed, "txt:" last. No time
        // limit: the test's own time-out stops a hung program.
        QByteArray printed;
        while (!printed.contains("\ntxt:") || !printed.endsWith('\n')) {
            if (!m_process.waitForReadyRead(-1))
                break;
            printed += m_process.readAllStandardOutput();
        }
        for (const QByteArray& line : printed.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                m_lines.insert(QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 1)).trimmed());
        }
    }
    DemoPhoneProgram(const DemoPhoneProgram&) = delete;
    DemoPhoneProgram& operator=(const DemoPhoneProgram&) = delete;
    ~DemoPhoneProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QString value(const QString& key) const { return m_lines.value(key); }

    // The service as discovery resolves it from the advertisement.
    DiscoveredDevice device() const
    {
        DnsSdResolution resolution;
        resolution.hostName = value(QStringLiteral("address"));
        resolution.port = value(QStringLiteral("port")).toInt();
        resolution.txtRecord = value(QStringLiteral("txt")).toUtf8().split(' ');
        const std::optional<DiscoveredDevice> device = discovery::deviceFromResolution(
            value(QStringLiteral("name")), discovery::transferServiceType, resolution);
        EXPECT_TRUE(device) << "the printed advertisement does not resolve";
        return device.value_or(DiscoveredDevice());
    }

private:
    QProcess m_process;
    QMap<QString, QString> m_lines;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct TimelineAsset {
    QString id;
    QString src;
};

// Reads the timeline document whole; an XML error fails the test.
QList<TimelineAsset> timelineAssets(const QByteArray& document, int* clips)
{
    QList<TimelineAsset> assets;
    *clips = 0;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("fcpxml"))
            EXPECT_EQ(xml.attributes().value(QLatin1String("version")), QLatin1String("1.7"));
        else if (xml.name() == QLatin1String("asset"))
            assets.append({xml.attributes().value(QLatin1String("id")).toString(),
                xml.attributes().value(QLatin1String("src")).toString()});
        else if (xml.name() == QLatin1String("asset-clip"))
            ++*clips;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return assets;
}

} // namespace

TEST(DemoPhone, PairsDownloadsAndExportsTheDemoTake)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString takeFolder = root.filePath(QStringLiteral("take"));
    DemoPhoneProgram phone(takeFolder);
    // What run.sh prints for the user.
    ASSERT_EQ(phone.value(QStringLiteral("name")), QStringLiteral("Demo Phone"));
    EXPECT_EQ(phone.value(QStringLiteral("address")), QStringLiteral("127.0.0.32"));
    EXPECT_GT(phone.value(QStringLiteral("port")).toInt(), 0);
    EXPECT_EQ(phone.value(QStringLiteral("code")).size(), 6);
    EXPECT_EQ(phone.value(QStringLiteral("shown")), phone.device().fingerprintDisplay());

    QStringList revealed;
    AppStoreServices services;
    services.revealFile = [&](const QString& path) { revealed.append(path); };
    services.collectorName = [] { return QStringLiteral("Edit bay"); };
    AppStore store(root.filePath(QStringLiteral("support")), root.filePath(QStringLiteral("recordings")), services);

    ASSERT_TRUE(await(store.pairAndConnect(phone.device(), phone.value(QStringLiteral("code")), true)))
        << store.errorMessage().value_or(QString()).toStdString();
    store.setSelectedProjectID(kProjectId);
    store.setSelectedTakeID(QStringLiteral("take-001"));
    ASSERT_TRUE(store.selectedTake());
    ASSERT_TRUE(store.canDownloadSelectedTake());

    await(store.downloadSelectedTake());
    // The take once more on the same folder, as a second demo run makes it:
    // the files made by the first are kept, so its catalog stays the same.
    const QList<phonesim::SimulatedClip> served = phonesim::demoTake(takeFolder);
    const ORVOTake downloaded = *store.selectedTake();
    ASSERT_EQ(downloaded.clips.size(), served.size());
    for (const phonesim::SimulatedClip& clip : served) {
        const auto stored = std::find_if(downloaded.clips.begin(), downloaded.clips.end(),
            [&](const ORVOClip& c) { return c.cameraId == clip.cameraId; });
        ASSERT_NE(stored, downloaded.clips.end()) << clip.cameraId.toStdString();
        ASSERT_TRUE(stored->localPath) << clip.cameraId.toStdString();
        EXPECT_EQ(contents(*stored->localPath), contents(clip.path)) << clip.cameraId.toStdString();
        EXPECT_EQ(stored->anchors, clip.anchors) << "the catalog carried the anchors";
    }

    // Export needs a reference camera, as for any take.
    store.setReferenceCamera(QStringLiteral("A-cam"));
    const QString exports = root.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(exports));
    await(store.exportSelectedTake(exports));
    ASSERT_EQ(store.errorMessage(), std::nullopt);
    ASSERT_EQ(revealed.size(), 1);
    const QString package = QFileInfo(revealed.first()).absolutePath();
    EXPECT_EQ(QFileInfo(package).absolutePath(), QFileInfo(exports).absoluteFilePath());
    EXPECT_EQ(QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("alignment-report.json"), QStringLiteral("source-manifest.json"),
            QStringLiteral("timeline.fcpxml")}));

    // Every camera placed where it started, at its real size and rate.
    const AlignmentReport report
        = AlignmentReport::decode(contents(package + QStringLiteral("/alignment-report.json")));
    EXPECT_EQ(report.referenceCameraId, QStringLiteral("A-cam"));
    const QList<phonesim::DemoCamera> cameras = phonesim::demoCameras();
    ASSERT_EQ(report.clips.size(), cameras.size());
    for (qsizetype i = 0; i < cameras.size(); ++i) {
        const ExportClipReport& clip = report.clips[i];
        const std::string camera = clip.cameraId.toStdString();
        EXPECT_EQ(clip.cameraId, cameras[i].cameraId);
        EXPECT_EQ(clip.sha256, served[i].sha256) << camera;
        EXPECT_NEAR(clip.correction.offsetSeconds, cameras[i].startSeconds, 1e-6) << camera;
        EXPECT_EQ(clip.correction.referenceSecondsPerSourceSecond, 1) << camera;
        EXPECT_NEAR(clip.media.duration, cameras[i].durationSeconds, 0.05) << camera;
        EXPECT_EQ(clip.media.width, 640) << camera;
        EXPECT_EQ(clip.media.height, 360) << camera;
        EXPECT_EQ(clip.media.fps, 30) << camera;
        EXPECT_TRUE(clip.media.hasAudio) << camera;
    }
    const SourceManifest manifest = SourceManifest::decode(contents(package + QStringLiteral("/source-manifest.json")));
    EXPECT_EQ(manifest.clips.size(), cameras.size());
    EXPECT_EQ(manifest.referenceCameraId, QStringLiteral("A-cam"));

    // The timeline is well-formed and points at the downloaded files.
    int clipCount = 0;
    const QList<TimelineAsset> assets = timelineAssets(contents(revealed.first()), &clipCount);
    EXPECT_EQ(clipCount, cameras.size());
    ASSERT_EQ(assets.size(), cameras.size());
    for (qsizetype i = 0; i < assets.size(); ++i)
        EXPECT_EQ(QUrl(assets[i].src).toLocalFile(), report.clips[i].path);

    await(store.endAllTransferSessions());
}
