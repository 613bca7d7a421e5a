/*
 * Checks the texts, tones and flags the Director screen shows, from its header and camera tiles to
 * the camera desk, the session inspector and elapsed times. Many tests run a table of cases
 * through one function and compare the result with a literal text or model. Cameras come from
 * heardCamera(), some with an age in seconds, and are judged against the viewNow() passed in: in
 * these tables an age of 1 is online, while 6.5 and 7 are offline. The decimal-comma test changes
 * process-wide state, so it puts the locale and LOCPATH back before it ends.
 */
#include "ViewFixtures.h"
#include "director/CameraDeskStatus.h"
#include "director/CameraLookups.h"
#include "director/CameraTileModel.h"
#include "director/DirectorFormat.h"
#include "director/DirectorHeaderModel.h"
#include "director/DirectorMonitorModel.h"
#include "director/SessionInspectorModel.h"
#include "support/Printing.h"
#include "support/SkipOrFail.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace orvo;
using orvo::test::heardCamera;
using orvo::test::viewNow;

namespace {
// Being a QString, it lets the plain literals on either side of it be joined with + in the
// expected texts below.
const QString bullet = QStringLiteral(" \u2022 ");
}

// Scanning is decided first, so the wall count has no effect while it lasts. Otherwise the count
// matters from five up: a wall of 4 still reads "Up to four cameras", and a wall of 5 reads
// "Showing 4 of 5".
TEST(DirectorHeader, MultiviewSubtitleCountsEveryWallCameraAndGivesWayToAScan)
{
    struct Case {
        bool scanning;
        qsizetype wall;
        QString expected;
    };
    const Case cases[] = {
        {false, 0, "Up to four cameras" + bullet + "click a camera for Preview"},
        {false, 4, "Up to four cameras" + bullet + "click a camera for Preview"},
        {false, 5, "Showing 4 of 5" + bullet + "click a camera for Preview"},
        {false, 12, "Showing 4 of 12" + bullet + "click a camera for Preview"},
        {true, 0, QStringLiteral("Scanning local network\u2026")},
        {true, 9, QStringLiteral("Scanning local network\u2026")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(director::multiviewSubtitle(c.scanning, c.wall), c.expected) << c.scanning << " " << c.wall;
}

// Zero cameras is the one count here that turns the pill and the dot orange. The word stays plural
// for every count, so one camera reads "1 CAMERAS" and one catalog "1 catalogs".
TEST(DirectorHeader, CameraPillAndProductionBarFollowTheOnlineCount)
{
    EXPECT_EQ(director::cameraPill(0), (DirectorPill{"0 CAMERAS", DirectorTone::orange}));
    EXPECT_EQ(director::cameraPill(1), (DirectorPill{"1 CAMERAS", DirectorTone::green}));
    EXPECT_EQ(director::cameraPill(3), (DirectorPill{"3 CAMERAS", DirectorTone::green}));
    EXPECT_EQ(director::planPill(DirectorPlanState::idle), (DirectorPill{"IDLE", DirectorTone::secondary}));
    EXPECT_EQ(director::planPill(DirectorPlanState::planned), (DirectorPill{"READY", DirectorTone::green}));

    // The arguments are the online count, the project name if there is one, the take, the policy
    // title and the catalog count. With no project the bar shows a fixed sentence instead of an
    // empty field.
    const ProductionBarModel waiting
        = ProductionBarModel::make(0, std::nullopt, "take-20260314-092653", "2.4 GHz Conservative", 2);
    EXPECT_EQ(waiting.dotTone, DirectorTone::orange);
    EXPECT_EQ(waiting.networkState, "Waiting for cameras");
    EXPECT_EQ(waiting.project, "No project selected");
    EXPECT_EQ(waiting.take, "/  take-20260314-092653");
    EXPECT_EQ(waiting.policy, QStringLiteral("JPEG \u2022 2.4 GHz Conservative"));
    EXPECT_EQ(waiting.audioNote, "Audio meters only");
    EXPECT_EQ(waiting.catalogs, "2 catalogs");

    const ProductionBarModel live
        = ProductionBarModel::make(2, QStringLiteral("Harbour"), " x ", "5 GHz Performance", 1);
    EXPECT_EQ(live.dotTone, DirectorTone::green);
    EXPECT_EQ(live.networkState, "Live network active");
    EXPECT_EQ(live.project, "Harbour");
    // The take is put after a slash and two spaces without trimming, so " x " gives three spaces
    // before the x and keeps the one behind it.
    EXPECT_EQ(live.take, "/   x ");
    EXPECT_EQ(live.catalogs, "1 catalogs");
}

TEST(CameraLookups, AnswerFromTheWholeLiveListByCameraId)
{
    LiveCamera director = heardCamera("D", "Director phone");
    director.role = "director";
    // An age of 7.0 puts B past the online limit. Its recording flag, rotation and aspect are set
    // all the same, so the checks below can tell which lookups depend on being online.
    LiveCamera stale = heardCamera("B", "Cam B", 7.0);
    stale.recording = true;
    stale.previewRotation = 90;
    stale.aspect = "9:16";
    LiveCamera recording = heardCamera("A", "Cam A");
    recording.recording = true;
    const QList<LiveCamera> cameras{recording, stale, director};
    const QDateTime now = viewNow();

    // The fallbacks differ: no id gives a fixed text, while an id that matches no camera is
    // returned as it stands. That is why "gone" and the lower-case "a" come back unchanged.
    EXPECT_EQ(director::cameraName(cameras, std::nullopt, now), "No camera selected");
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("gone"), now), "gone");
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("a"), now), "a") << "ids are case-sensitive";
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("A"), now), "Cam A");
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("B"), now), QStringLiteral("Cam B \u2022 OFFLINE"));
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("D"), now), "Director phone");

    // Rotation and aspect take no time argument, so they cannot depend on the online state. No id
    // and an unknown id both fall back to an unrotated 16:9 picture.
    EXPECT_EQ(director::previewRotation(cameras, std::nullopt), 0);
    EXPECT_EQ(director::previewRotation(cameras, QStringLiteral("gone")), 0);
    EXPECT_EQ(director::previewRotation(cameras, QStringLiteral("B")), 90) << "offline cameras keep their rotation";
    EXPECT_EQ(director::previewAspect(cameras, std::nullopt), "16:9");
    EXPECT_EQ(director::previewAspect(cameras, QStringLiteral("gone")), "16:9");
    EXPECT_EQ(director::previewAspect(cameras, QStringLiteral("B")), "9:16");

    EXPECT_FALSE(director::cameraIsOnline(cameras, std::nullopt, now));
    EXPECT_FALSE(director::cameraIsOnline(cameras, QStringLiteral("gone"), now));
    EXPECT_FALSE(director::cameraIsOnline(cameras, QStringLiteral("B"), now));
    EXPECT_TRUE(director::cameraIsOnline(cameras, QStringLiteral("A"), now));
    EXPECT_TRUE(director::cameraIsRecording(cameras, QStringLiteral("A"), now));
    EXPECT_FALSE(director::cameraIsRecording(cameras, QStringLiteral("B"), now)) << "recording shows only while online";
    // D is online but has no recording flag set, so being online is not enough either: both
    // conditions must hold.
    EXPECT_FALSE(director::cameraIsRecording(cameras, QStringLiteral("D"), now));
}

// A list can hold the same id twice, and its order then decides the answer. Replacing the lookup
// by a map in which later entries overwrite earlier ones would return "Second" here.
TEST(CameraLookups, TheFirstOfTwoCamerasWithOneIdAnswers)
{
    const QList<LiveCamera> cameras{heardCamera("A", "First"), heardCamera("A", "Second")};
    EXPECT_EQ(director::cameraName(cameras, QStringLiteral("A"), viewNow()), "First");
    // Ids compare by canonical equivalence: a decomposed "é" finds the camera.
    const QList<LiveCamera> accented{heardCamera(QStringLiteral("cam\u00e9"), "Accented")};
    // The stored id has four UTF-16 units and the requested one five, so a plain QString
    // comparison would miss the camera and the fallback would return the id itself instead of
    // "Accented".
    EXPECT_EQ(director::cameraName(accented, QStringLiteral("came\u0301"), viewNow()), "Accented");
}

// The selected and wall frames differ in size and colour, so the result shows which map it was
// taken from. The lookup tries the selected profile first, then the wall, and gives nothing when
// the camera is not online.
TEST(CameraLookups, MonitorFramePrefersTheSelectedProfileAndNeedsAnOnlineCamera)
{
    QImage wallA(4, 2, QImage::Format_RGB32);
    wallA.fill(Qt::red);
    QImage selectedA(8, 4, QImage::Format_RGB32);
    selectedA.fill(Qt::blue);
    QImage wallB(4, 2, QImage::Format_RGB32);
    wallB.fill(Qt::green);
    // C has a wall frame, so its empty result below can come only from its being offline, not from
    // a lack of pictures.
    const QHash<QString, QImage> wall{{"A", wallA}, {"B", wallB}, {"C", wallB}};
    const QHash<QString, QImage> selected{{"A", selectedA}};
    const QList<LiveCamera> cameras{heardCamera("A", "A"), heardCamera("B", "B"), heardCamera("C", "C", 6.5)};
    const QDateTime now = viewNow();

    const auto a = director::previewImage(cameras, QStringLiteral("A"), now, selected, wall);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), QSize(8, 4));
    // QImage shares its pixels between copies until one is written to. constBits() does not
    // detach, so equal pointers prove that the pixels were shared; bits() could make a private
    // copy and spoil the comparison.
    EXPECT_EQ(a->constBits(), selectedA.constBits()) << "the store's frame is shared, not copied";
    const auto b = director::previewImage(cameras, QStringLiteral("B"), now, selected, wall);
    ASSERT_TRUE(b);
    // B has no selected frame, so its picture has to come from the wall map, whose image for B is
    // green.
    EXPECT_EQ(b->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(director::previewImage(cameras, QStringLiteral("C"), now, selected, wall)) << "offline";
    EXPECT_FALSE(director::previewImage(cameras, QStringLiteral("Z"), now, selected, wall)) << "unknown";
    EXPECT_FALSE(director::previewImage(cameras, std::nullopt, now, selected, wall));
    EXPECT_FALSE(director::previewImage(cameras, QStringLiteral("A"), now, {}, {})) << "no frame yet";
}

// The order of precedence is offline first, then a frame, then the error text, and "Connecting…"
// when there is none of these. The dot follows the online state and the recording flag; an error
// leaves it green.
TEST(CameraTile, PlaceholderFrameAndDotFollowOnlineStateErrorAndRecording)
{
    struct Case {
        const char* what;
        double secondsAgo;
        bool recording;
        bool hasImage;
        std::optional<QString> error;
        bool showsFrame;
        QString placeholder;
        DirectorTone dot;
        bool badge;
    };
    const Case cases[] = {
        {"online, nothing yet", 1, false, false, std::nullopt, false, QStringLiteral("Connecting\u2026"),
            DirectorTone::green, false},
        {"online with an error", 1, false, false, QStringLiteral("Preview timed out."), false, "Preview timed out.",
            DirectorTone::green, false},
        {"a frame hides the error", 1, false, true, QStringLiteral("Preview timed out."), true, "Preview timed out.",
            DirectorTone::green, false},
        {"online with a frame", 1, false, true, std::nullopt, true, QStringLiteral("Connecting\u2026"),
            DirectorTone::green, false},
        {"recording", 1, true, true, std::nullopt, true, QStringLiteral("Connecting\u2026"), DirectorTone::red, true},
        {"offline keeps its old frame hidden", 7, false, true, std::nullopt, false, "Offline", DirectorTone::gray,
            false},
        {"offline wins over an error", 7, false, false, QStringLiteral("Preview timed out."), false, "Offline",
            DirectorTone::gray, false},
        {"offline while recording", 7, true, false, std::nullopt, false, "Offline", DirectorTone::gray, false},
    };
    for (const Case& c : cases) {
        LiveCamera camera = heardCamera("A", "Cam A", c.secondsAgo);
        camera.recording = c.recording;
        const CameraTileModel tile = CameraTileModel::make(camera, c.hasImage, c.error, false, false, viewNow());
        EXPECT_EQ(tile.showsFrame, c.showsFrame) << c.what;
        // The placeholder is compared only where the tile shows no frame, so for rows with a frame
        // the text in the table is not checked.
        if (!tile.showsFrame) {
            EXPECT_EQ(tile.placeholderText, c.placeholder) << c.what;
        }
        EXPECT_EQ(tile.dotTone, c.dot) << c.what;
        EXPECT_EQ(tile.showsRecordingBadge, c.badge) << c.what;
        EXPECT_EQ(tile.name, "Cam A");
    }
}

// With both roles set, the tile gets the PGM mark and the red outline of the program alone.
// Without a role the outline does not vanish: it becomes a white line at 0.08 and width 1 instead
// of 2.
TEST(CameraTile, RoleMarkAndOutlineLetProgramWinOverPreview)
{
    struct Case {
        bool preview;
        bool program;
        QString mark;
        DirectorStroke outline;
    };
    const Case cases[] = {
        {false, false, "", {DirectorTone::white, 0.08, 1}},
        {true, false, "PVW", {DirectorTone::green, 1, 2}},
        {false, true, "PGM", {DirectorTone::red, 1, 2}},
        {true, true, "PGM", {DirectorTone::red, 1, 2}},
    };
    for (const Case& c : cases) {
        const CameraTileModel tile
            = CameraTileModel::make(heardCamera("A", "A"), false, std::nullopt, c.preview, c.program, viewNow());
        EXPECT_EQ(tile.roleMark, c.mark) << c.preview << c.program;
        EXPECT_EQ(tile.outline, c.outline) << c.preview << c.program;
        // The tone is compared only when there is a mark to colour; a tile without a role makes no
        // promise about it here.
        if (!c.mark.isEmpty()) {
            EXPECT_EQ(tile.roleTone, c.program ? DirectorTone::red : DirectorTone::green);
        }
    }
}

// The meter follows the left channel, but the text gives the louder of the two: with -20 left and
// -9.6 right the meter is at -20 and the text reads "-10 dB". Text is held to 999 while the meter
// value passes unchanged, as the 1e300 row shows. An offline camera drops its levels and battery,
// and its meter rests at -60.
TEST(CameraTile, StatusBarTexts)
{
    struct Case {
        double secondsAgo;
        double left;
        double right;
        // A missing battery value differs from an empty battery: std::nullopt gives no text at
        // all, and 0 gives "0%".
        std::optional<qint64> battery;
        double meter;
        QString level;
        std::optional<QString> batteryText;
        QString quality;
    };
    const Case cases[] = {
        {1, -20, -9.6, 87, -20, "-10 dB", QStringLiteral("87%"), "4K 30"},
        {1, -12.5, -13.5, std::nullopt, -12.5, "-12 dB", std::nullopt, "4K 30"}, // half to even
        {1, -0.4, -30, 0, -0.4, "-0 dB", QStringLiteral("0%"), "4K 30"},
        {1, -60, -80, 100, -60, "-60 dB", QStringLiteral("100%"), "4K 30"},
        {1, 1e300, -1e300, 100, 1e300, "999 dB", QStringLiteral("100%"), "4K 30"},
        {7, -3, -1, 87, -60, "OFFLINE", std::nullopt, QStringLiteral("\u2014")},
    };
    for (const Case& c : cases) {
        LiveCamera camera = heardCamera("A", "A", c.secondsAgo);
        camera.leftDB = c.left;
        camera.rightDB = c.right;
        camera.battery = c.battery;
        const CameraTileModel tile = CameraTileModel::make(camera, false, std::nullopt, false, false, viewNow());
        EXPECT_EQ(tile.meterValue, c.meter) << c.left;
        EXPECT_EQ(tile.levelText, c.level) << c.left;
        EXPECT_EQ(tile.batteryText, c.batteryText) << c.left;
        EXPECT_EQ(tile.qualityText, c.quality) << c.left;
    }
}

// The number is used as given, with no offset added: 3 gives "CAM 3".
TEST(CameraTile, EmptySlotNamesItsNumber)
{
    const EmptyCameraSlotModel slot = EmptyCameraSlotModel::make(3);
    EXPECT_EQ(slot.cameraLine, "CAM 3");
    EXPECT_EQ(slot.waiting, "Waiting");
    EXPECT_EQ(slot.status, "No camera");
}

// Being offline clears both flags and switches to the struck-out camera symbol with "OFFLINE",
// whatever image or recording state is passed. While online the recording flag does not need a
// picture, as the third row shows.
TEST(DirectorMonitor, FramePlaceholderAndBadge)
{
    struct Case {
        bool online;
        bool image;
        bool recording;
        DirectorMonitorModel expected;
    };
    const Case cases[] = {
        {true, true, false, {true, false, "rectangle.dashed", ""}},
        {true, false, false, {false, false, "rectangle.dashed", ""}},
        {true, false, true, {false, true, "rectangle.dashed", ""}},
        {false, true, false, {false, false, "video.slash", "OFFLINE"}},
        {false, false, true, {false, false, "video.slash", "OFFLINE"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectorMonitorModel::make(c.online, c.image, c.recording), c.expected)
            << c.online << c.image << c.recording;
}

// Only white space starts a new word, so "wi-fi" becomes "Wi-fi", and runs of spaces and tabs are
// kept as they are. The rest of each word is lowered, which turns "FAIR" into "Fair". The result
// can be longer than the input, since "ß" becomes "SS". The last row uses letters outside the
// 16-bit range that have no capital form, so both surrogate pairs must come through whole.
TEST(CameraDesk, CapitalisedUpperCasesTheFirstCharacterOfEveryWord)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"serious", "Serious"},
        {"FAIR", "Fair"},
        {"five ghz", "Five Ghz"},
        {"2.4ghz band", "2.4ghz Band"},
        {"wi-fi 6e", "Wi-fi 6e"},
        {"  two\tspaces  ", "  Two\tSpaces  "},
        {"", ""},
        {QStringLiteral("\u00dfig"), "SSig"},
        {QStringLiteral("\u00e9T\u00c9"), QStringLiteral("\u00c9t\u00e9")},
        {QStringLiteral("\U0001D41A\U0001D41A"), QStringLiteral("\U0001D41A\U0001D41A")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(director::capitalised(c.in), c.out);
}

// The numeric form needs both the band and the rate. If either is absent, the other is ignored too
// and the text is built from the transport report: a band of 5.0 alone still reads "Band unknown".
TEST(CameraDesk, LinkStatus)
{
    struct Case {
        const char* what;
        std::optional<double> band;
        std::optional<double> mbps;
        PreviewTransportStatus transport;
        QString expected;
    };
    // A codec is enough to count as advertised, and so is a list of modes without a codec. The
    // empty {} in the table has neither, and gives "Not advertised" unless both link values are
    // present.
    const PreviewTransportStatus advertised{.codec = "jpeg"};
    PreviewTransportStatus withBand = advertised;
    // The transport's band is free text and is shown through the same capitalising as elsewhere,
    // so "five ghz" reads "Five Ghz". The word after the bullet comes from capacityMeasured, not
    // from usableMbps.
    withBand.band = "five ghz";
    withBand.capacityMeasured = true;
    PreviewTransportStatus modesOnly;
    modesOnly.modes = {4, 5};
    // In the rounding row 0.5 is an exact tie and goes to the even 0. 2.45 has no exact binary
    // form; the stored value lies slightly above it, so it becomes 2.5 rather than 2.4.
    const Case cases[] = {
        {"both link values", 5.18, 68.4, withBand, QStringLiteral("5.2 GHz \u2022 68 Mbps")},
        {"rounding half to even", 2.45, 0.5, {}, QStringLiteral("2.5 GHz \u2022 0 Mbps")},
        {"band alone falls through", 5.0, std::nullopt, advertised, QStringLiteral("Band unknown \u2022 unmeasured")},
        {"band from the transport", std::nullopt, 80.0, withBand, QStringLiteral("Five Ghz \u2022 measured")},
        {"modes count as advertised", std::nullopt, std::nullopt, modesOnly,
            QStringLiteral("Band unknown \u2022 unmeasured")},
        {"nothing advertised", std::nullopt, std::nullopt, {}, "Not advertised"},
    };
    for (const Case& c : cases) {
        LiveCamera camera = heardCamera("A", "A");
        camera.previewCapabilities.wifiBandGHz = c.band;
        camera.previewCapabilities.usableMbps = c.mbps;
        camera.previewTransport = c.transport;
        EXPECT_EQ(director::selectedLinkStatus(&camera, viewNow()), c.expected) << c.what;
    }
}

// Parts that have nothing to say are left out rather than shown empty. The frame rates appear only
// as a pair, so 12 without a selected rate adds nothing. Zero is treated differently by the two
// counters: no limited clients is omitted, but zero pending jobs is still printed, and "Normal"
// stands for a report with no parts left.
TEST(CameraDesk, TransportAndHealthStatus)
{
    struct Case {
        const char* what;
        PreviewTransportStatus transport;
        QString camera;
        QString health;
    };
    const Case cases[] = {
        {"not advertised", {}, "Not advertised", "Not advertised"},
        {"full report",
            {.codec = "jpeg",
                .policy = "balanced",
                .wallTargetFPS = 12,
                .selectedTargetFPS = 24,
                .thermalLevel = "serious",
                .deliveryLimitedClients = 2,
                .pendingEncodeJobs = 0},
            "jpeg" + bullet + "BALANCED" + bullet + "12/24 fps",
            "Serious" + bullet + "2 limited" + bullet + "0 pending"},
        {"wall rate alone, nothing to report", {.codec = "jpeg", .wallTargetFPS = 12, .deliveryLimitedClients = 0},
            "jpeg", "Normal"},
        {"modes without a codec", {.modes = {4}, .policy = "eco", .selectedTargetFPS = 24, .pendingEncodeJobs = 3},
            "Unknown codec" + bullet + "ECO", "3 pending"},
        {"thermal alone", {.codec = "mjpeg", .thermalLevel = "NOMINAL"}, "mjpeg", "Nominal"},
    };
    for (const Case& c : cases) {
        LiveCamera camera = heardCamera("A", "A");
        camera.previewTransport = c.transport;
        EXPECT_EQ(director::advertisedTransportStatus(&camera, viewNow()), c.camera) << c.what;
        EXPECT_EQ(director::previewHealthStatus(&camera, viewNow()), c.health) << c.what;
    }
}

// These functions share one signature, so a table of function pointers can put them all through
// the same two situations. The text for no camera differs between rows, but the offline text is
// the same in each.
TEST(CameraDesk, NoCameraAndOfflineCameraAnswerBeforeAnyField)
{
    LiveCamera offline = heardCamera("A", "A", 7.0);
    // The offline camera carries real values on purpose: if a function read its fields before
    // checking the online state, it would return one of those values instead of "Offline".
    offline.previewCapabilities.wifiBandGHz = 5;
    offline.previewCapabilities.usableMbps = 60;
    offline.previewTransport = {.codec = "jpeg", .fullStream4K = true};
    const QDateTime now = viewNow();
    struct Row {
        const char* name;
        QString (*status)(const LiveCamera*, const QDateTime&);
        QString none;
    };
    const Row rows[] = {
        {"Link", director::selectedLinkStatus, "No camera"},
        {"Camera", director::advertisedTransportStatus, "Offline"},
        {"Health", director::previewHealthStatus, "Offline"},
        {"H.264", director::h264Status, "No camera"},
        {"4K stream", director::fullStream4KStatus, "Offline"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.status(nullptr, now), row.none) << row.name;
        EXPECT_EQ(row.status(&offline, now), "Offline") << row.name;
    }
}

// The steps build on one camera, so their order matters. H.264 needs both the codec and the
// matching transport name; the first check after setting the codec shows that one without the
// other does not count.
TEST(CameraDesk, H264AndFullStreamStatus)
{
    LiveCamera camera = heardCamera("A", "A");
    const QDateTime now = viewNow();
    EXPECT_EQ(director::h264Status(&camera, now), "Not advertised");
    camera.previewCapabilities.codecs = {"h264", "jpeg"};
    EXPECT_EQ(director::h264Status(&camera, now), "Not advertised") << "the codec alone is not enough";
    camera.previewCapabilities.transports = {"h264-avcc-tcp-v1"};
    EXPECT_EQ(director::h264Status(&camera, now), QStringLiteral("Advertised \u2022 inactive"));

    EXPECT_EQ(director::fullStream4KStatus(&camera, now), "Not advertised");
    camera.previewTransport.fullStream4K = true;
    EXPECT_EQ(director::fullStream4KStatus(&camera, now), QStringLiteral("Advertised \u2022 inactive"));
    // The field has three states. Unset means the phone said nothing and reads "Not advertised",
    // while an explicit false is an answer and gets its own text.
    camera.previewTransport.fullStream4K = false;
    EXPECT_EQ(director::fullStream4KStatus(&camera, now), QStringLiteral("No \u2022 separate future path"));
}

TEST(CameraDesk, TransportRowsReadTheStoreMapsForThePreviewId)
{
    using ORVOPreviewClient::Transport;
    // A is in both maps with different transports, B only in the wall map and C only in the
    // selected one. Each profile must therefore read its own map: an id found only in the other is
    // still "Negotiating…". The mode number depends on both, with 4 or 1 for the wall and 5 or 2
    // for the selected profile.
    const QHash<QString, Transport> wall{{"A", Transport::persistent}, {"B", Transport::legacy}};
    const QHash<QString, Transport> selected{{"A", Transport::legacy}, {"C", Transport::persistent}};
    struct Case {
        std::optional<QString> preview;
        QString wallText;
        QString selectedText;
    };
    const QString negotiating = QStringLiteral("Negotiating\u2026");
    const Case cases[] = {
        {std::nullopt, "No camera", "No camera"},
        {QStringLiteral("A"), "JPEG mode 4" + bullet + "persistent", "JPEG mode 2" + bullet + "fallback"},
        {QStringLiteral("B"), "JPEG mode 1" + bullet + "fallback", negotiating},
        {QStringLiteral("C"), negotiating, "JPEG mode 5" + bullet + "persistent"},
        {QStringLiteral("Z"), negotiating, negotiating},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(director::transportStatus(ORVOPreviewProfile::wall, c.preview, wall, selected), c.wallText);
        EXPECT_EQ(director::transportStatus(ORVOPreviewProfile::selected, c.preview, wall, selected), c.selectedText);
    }
}

// The match is exact, including case: "Performance5GHz" with a capital P is not recognised.
// Unknown or empty text becomes automatic instead of an error, so a setting that cannot be read
// still yields a usable policy.
TEST(CameraDesk, StoredPolicyTextThatIsNoRawValueReadsAsAutomatic)
{
    EXPECT_EQ(director::storedPolicy("performance5GHz"), ORVOPreviewNetworkPolicy::performance5GHz);
    EXPECT_EQ(director::storedPolicy("conservative24GHz"), ORVOPreviewNetworkPolicy::conservative24GHz);
    EXPECT_EQ(director::storedPolicy("automatic"), ORVOPreviewNetworkPolicy::automatic);
    EXPECT_EQ(director::storedPolicy("Auto"), ORVOPreviewNetworkPolicy::automatic);
    EXPECT_EQ(director::storedPolicy("Performance5GHz"), ORVOPreviewNetworkPolicy::automatic);
    EXPECT_EQ(director::storedPolicy(""), ORVOPreviewNetworkPolicy::automatic);
}

TEST(DirectorFormat, NumbersKeepADecimalPointUnderADecimalCommaLocale)
{
    // A locale whose decimal point is a comma, compiled for this test: the
    // application runs under the user's locale, and printf follows it.
    // Its character map is written here too (ASCII, named UTF-8), so that
    // no charmap of the locales package is needed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile definition(folder.filePath("comma.def"));
    ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
    definition.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    definition.close();
    QFile charmap(folder.filePath("ascii.cm"));
    ASSERT_TRUE(charmap.open(QIODevice::WriteOnly));
    charmap.write("<code_set_name> UTF-8\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n");
    // Each line maps one code point to its byte, for example "<U0041> \x41" for 65. Stopping at
    // 127 keeps the byte to two hex digits, so a line takes 13 characters and fits the buffer.
    for (int c = 0; c < 128; ++c) {
        char line[32];
        std::snprintf(line, sizeof line, "<U%04X> \\x%02x\n", c, c);
        charmap.write(line);
    }
    charmap.write("END CHARMAP\n");
    charmap.close();
    if (QStandardPaths::findExecutable("localedef").isEmpty())
        ORVO_SKIP_OR_FAIL("localedef is not installed");
    // It warns about the categories left out, and exits non-zero for it.
    QByteArray warnings;
    // Because the exit status is no guide here, success is judged further down by whether
    // setlocale() accepts the name. The -c option makes localedef write its output in spite of
    // warnings.
    test::runProgram(
        {"localedef", "-c", "-i", definition.fileName(), "-f", charmap.fileName(), folder.filePath("xx_XX.UTF-8")},
        &warnings);
    // LOCPATH tells the C library where to look for compiled locales, so it has to be set before
    // the setlocale() call that loads the new one.
    qputenv("LOCPATH", QFile::encodeName(folder.path()));
    // The returned pointer refers to storage that a later setlocale() call may overwrite, so the
    // name is copied into a string before the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale was left as it was, so only LOCPATH has to be undone on this
    // path.
    if (std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") == nullptr) {
        qunsetenv("LOCPATH");
        ORVO_SKIP_OR_FAIL("localedef could not make a locale with a decimal comma");
    }
    char plain[16];
    // Plain printf must show the comma first. Without this check the assertions that follow would
    // also pass under an ordinary locale and prove nothing.
    std::snprintf(plain, sizeof plain, "%.1f", 5.18);
    EXPECT_STREQ(plain, "5,2") << "the locale is in force";
    EXPECT_EQ(director::format("%.1f GHz", 5.18), "5.2 GHz");
    LiveCamera camera = heardCamera("A", "A");
    camera.previewCapabilities.wifiBandGHz = 5.18;
    camera.previewCapabilities.usableMbps = 68.4;
    EXPECT_EQ(director::selectedLinkStatus(&camera, viewNow()), QStringLiteral("5.2 GHz \u2022 68 Mbps"));
    std::snprintf(plain, sizeof plain, "%.1f", 5.18);
    EXPECT_STREQ(plain, "5,2") << "the caller's locale is back";
    // The checks made since the switch are EXPECTs, which carry on after a failure, so this
    // clean-up is still reached. An ASSERT among them would return early and leave the comma
    // locale in force for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    qunsetenv("LOCPATH");
}

// The "Choose…" entry comes first and carries no id, so std::nullopt maps to index 0. A project
// that is not offered gives -1 rather than 0, which keeps a stale id apart from no choice at all.
TEST(SessionInspector, ProjectPickerOffersChooseAndRegularProjectsOnly)
{
    ORVOLibrary library;
    library.projects = {{.id = "p-alpha", .name = "Alpha"}, {.id = "unassigned-phone1", .name = "Unassigned — Phone"},
        {.id = "p-beta", .name = "Beta"}};
    const QList<ProjectChoice> choices = director::projectChoices(library);
    const QList<ProjectChoice> expected{{QStringLiteral("Choose\u2026"), std::nullopt},
        {"Alpha", QStringLiteral("p-alpha")}, {"Beta", QStringLiteral("p-beta")}};
    EXPECT_EQ(choices, expected);

    EXPECT_EQ(director::projectChoiceIndex(choices, std::nullopt), 0);
    EXPECT_EQ(director::projectChoiceIndex(choices, QStringLiteral("p-beta")), 2);
    EXPECT_EQ(director::projectChoiceIndex(choices, QStringLiteral("unassigned-phone1")), -1);
    EXPECT_EQ(director::projectChoiceIndex(choices, QStringLiteral("p-gone")), -1);
    // An empty library still offers the "Choose…" entry, so the list is never empty.
    EXPECT_EQ(director::projectChoices(ORVOLibrary{}).size(), 1);
}

// Starting needs a project, a take name that is more than white space, and no running session.
// Blanks around a real name do not block it: " take-1 " is accepted.
TEST(SessionInspector, StartRulesAndTitles)
{
    const std::optional<QString> project = QStringLiteral("p");
    struct Case {
        std::optional<QString> project;
        QString take;
        bool running;
        bool enabled;
    };
    const Case cases[] = {
        {project, "take-1", false, true},
        {std::nullopt, "take-1", false, false},
        {QStringLiteral("unassigned-x"), "take-1", false, true}, // the store refuses it
        {project, "", false, false},
        {project, " \t\n ", false, false},
        {project, " take-1 ", false, true},
        {project, "take-1", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(director::canStartSession(c.project, c.take, c.running), c.enabled)
            << c.project.value_or("-").toStdString() << " '" << c.take.toStdString() << "' " << c.running;
    EXPECT_EQ(director::startButtonTitle(false), "Start Director Session");
    EXPECT_EQ(director::startButtonTitle(true), "Session Running");
    EXPECT_EQ(director::editDecisionsDetail(0), "0 events in this session");
    EXPECT_EQ(director::editDecisionsDetail(1), "1 events in this session");
}

// Hours grow past two digits instead of rolling over into days: 360000 seconds read 100:00:00.
// Fractions are dropped, so 75.9 gives one minute and 15 seconds. A finite value too large for 64
// bits stops at 9223372036854775807 seconds, which is 2562047788015215 hours, 30 minutes and 7
// seconds. NaN, infinity and negative values read as zero.
TEST(EditRows, ElapsedTimeTruncatesAndNeverWrapsHours)
{
    struct Case {
        double seconds;
        QString expected;
    };
    const Case cases[] = {
        {0, "00:00:00"},
        {0.999, "00:00:00"},
        {75.9, "00:01:15"},
        {3725, "01:02:05"},
        {86399.99, "23:59:59"},
        {360000, "100:00:00"},
        {std::nan(""), "00:00:00"},
        {-3, "00:00:00"},
        {1e300, "2562047788015215:30:07"},
        {std::numeric_limits<double>::infinity(), "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(director::elapsedText(c.seconds), c.expected) << c.seconds;
}
