/*
 * Drives the connect sheet of a real library window with simulated clicks and key strokes, and
 * checks both what its widgets show and what the window state and the store hold. Services come
 * from advertisements the tests put into the window's discovery, while phones and cameras are
 * simulators on loopback addresses. The fixtures open the sheet first; a test then acts, settles,
 * and only then reads the widgets. Results that depend on an answer from a simulator are awaited
 * with waitUntil and a deadline before that, because settling does not wait for a particular
 * reply.
 */
#include "WindowTestSupport.h"

#include "CameraSimulator.h"
#include "PhoneSimulator.h"
#include "app/LibraryWindowState.h"
#include "app/widgets/connect/CardButton.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/connect/SessionRow.h"
#include "live/TransferModeCommand.h"
#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/Printing.h"
#include "transfer/TransferProtocol.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// Services of this type get a row in the sheet; those of the legacy type below are discovered but
// get none.
const QString kTransfer = QStringLiteral("_orvo-transfer._tcp.");
const QString kLegacy = QStringLiteral("_orvo._tcp.");

// Keeps the display order, so one comparison checks which cards are shown, how many there are and
// how they are sorted.
QStringList titles(const QList<CardButton*>& cards)
{
    QStringList names;
    for (const CardButton* card : cards)
        names.append(card->title());
    return names;
}

// Gives each test a fresh world and a window whose connect sheet is already open when the test
// body starts.
class ConnectSheetTest : public ::testing::Test {
protected:
    ConnectSheetTest()
    {
        window = world.makeWindow();
        window->state().openCatalog();
        settle();
    }

    // Looks the sheet up on each call instead of keeping a pointer, because closing the sheet
    // makes connectSheet() return null and reopening it may give another object. The check records
    // a failure but does not stop, as an ASSERT cannot be used in a function that returns a value,
    // so call this only while the sheet is open.
    SecureCameraConnectView& sheet()
    {
        SecureCameraConnectView* shown = window->connectSheet();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // The ASSERT leaves only this helper: a null button fails the test, but the caller goes on
    // with its next line. A disabled button is a valid argument, used to show that a click on it
    // changes nothing.
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Members are destroyed in reverse order, so the window goes before the world that made it.
    // Keep this order.
    WindowWorld world;
    std::unique_ptr<LibraryWindow> window;
};

// A phone on loopback, advertised to the window's discovery.
class PhoneConnectTest : public ConnectSheetTest {
protected:
    // The base constructor has already opened the sheet, so the phone appears while it is showing.
    // The advertisement repeats the simulator's own record, address and port, so the row leads to
    // a phone that really answers.
    PhoneConnectTest()
    {
        phonesim::PhoneSimulatorConfig config;
        config.address = QStringLiteral("127.0.0.141");
        config.serviceName = QStringLiteral("Mira's iPhone");
        config.deviceName = QStringLiteral("Mira's iPhone");
        phone = std::make_unique<phonesim::PhoneSimulator>(config);
        // Gives the phone's catalog something to load; the successful pairing test expects a
        // project in the library afterwards.
        phone->addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 4096, 3));
        world.advertise(config.serviceName, kTransfer, phone->txtRecord(), config.address, phone->port());
        settle();
    }

    // value(0) gives null when no row is listed, which click() reports as a failure instead of
    // reading past the end of the list.
    CardButton* phoneRow() { return sheet().deviceRows().value(0); }

    // Starts from an empty code whatever was typed before. The state is emptied by a call of its
    // own, since QLineEdit::clear() does not emit textEdited as typing does.
    void typeCode(const QString& keys)
    {
        sheet().codeField()->clear();
        window->state().editPairingCode(QString(), 0);
        QTest::keyClicks(sheet().codeField(), keys);
        settle();
    }

    // Belongs to the derived fixture, so it is destroyed before the window and the world of the
    // base.
    std::unique_ptr<phonesim::PhoneSimulator> phone;
};

} // namespace

// Advertises one service for each case: a complete one, one of the legacy type, and one of the
// right type whose record holds nothing but a session id.
TEST_F(ConnectSheetTest, ListsOnlyAuthenticatedTransferServicesAndOnlyCompleteOnesCanBeChosen)
{
    // The starting point with neither a phone nor a live camera; the waiting block must give way
    // once a phone is listed.
    EXPECT_TRUE(sheet().showsWaitingBlock());
    EXPECT_EQ(sheet().waitingDetail(), QStringLiteral("Keep Orvo open on the same trusted Wi-Fi network."));
    EXPECT_TRUE(sheet().cameraTiles().isEmpty());
    EXPECT_FALSE(sheet().showsActiveSessions());
    EXPECT_FALSE(sheet().showsVerification());

    world.advertise(QStringLiteral("Zed phone"), kTransfer, completeTxt(), QStringLiteral("127.0.0.142"), 8443);
    world.advertise(QStringLiteral("Legacy phone"), kLegacy, {}, QStringLiteral("127.0.0.143"), 8080);
    world.advertise(
        QStringLiteral("Half phone"), kTransfer, {QStringLiteral("sessionId=s")}, QStringLiteral("127.0.0.144"), 8443);
    settle();
    EXPECT_FALSE(sheet().showsWaitingBlock());
    // Sorted by name, not by arrival: the Zed phone was advertised first and comes second. The
    // incomplete phone is listed too, but only as a disabled row that says why.
    EXPECT_EQ(titles(sheet().deviceRows()), (QStringList{QStringLiteral("Half phone"), QStringLiteral("Zed phone")}));
    CardButton* half = sheet().deviceRows()[0];
    CardButton* zed = sheet().deviceRows()[1];
    EXPECT_FALSE(half->isEnabled());
    EXPECT_EQ(half->detail(), QStringLiteral("Incomplete secure-transfer advertisement"));
    EXPECT_EQ(half->symbolName(), QStringLiteral("exclamationmark.shield"));
    EXPECT_TRUE(zed->isEnabled());
    EXPECT_EQ(zed->detail(), QStringLiteral("HTTPS \u2022 foreground only"));

    // The click lands on a disabled row, so no device may become the chosen one.
    click(half);
    EXPECT_EQ(window->state().pairingDeviceID(), std::nullopt);
    click(zed);
    ASSERT_TRUE(window->state().pairingDeviceID());
    EXPECT_TRUE(sheet().showsVerification());
    EXPECT_EQ(sheet().deviceRows()[1]->trailingSymbolName(), QStringLiteral("checkmark.circle.fill"));
    QLabel* fingerprint = sheet().fingerprintLabel();
    // The fingerprint is split into eight groups of four characters, so that it can be compared by
    // eye with the one on the phone.
    EXPECT_EQ(fingerprint->text(), QStringLiteral("0123 4567 89AB CDEF 0123 4567 89AB CDEF"));
    // Plain text keeps a value received from the network from being rendered as markup.
    EXPECT_EQ(fingerprint->textFormat(), Qt::PlainText);
    EXPECT_TRUE(fingerprint->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The system's fixed-pitch font is asked for; which face fontconfig
    // then picks is the desktop's.
    EXPECT_EQ(fingerprint->font().families(), QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    // Every digit group as wide as the next: the font is monospaced (some
    // monospaced fonts do not say so in their fixed-pitch flag).
    const QFontMetrics metrics(fingerprint->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
}

TEST_F(PhoneConnectTest, CodeFieldIsMaskedFiltersEditsAndReturnDoesNothing)
{
    click(phoneRow());
    QLineEdit* code = sheet().codeField();
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    EXPECT_EQ(code->placeholderText(), QStringLiteral("Six-digit code from phone"));
    // The letters and the space are dropped, which leaves 12345678, and only the first six digits
    // are kept.
    typeCode(QStringLiteral("12a 34x5678"));
    EXPECT_EQ(window->state().pairingCode(), QStringLiteral("123456"));
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
    EXPECT_EQ(code->cursorPosition(), 6);

    // A digit typed in the middle of a full code pushes the last one out and
    // the cursor stays after the typed digit.
    code->setCursorPosition(2);
    // Typed after the 2, the 9 makes 1293456; cutting that to six digits drops the 6 and leaves
    // 129345, with the cursor at 3.
    QTest::keyClicks(code, QStringLiteral("9"));
    settle();
    EXPECT_EQ(window->state().pairingCode(), QStringLiteral("129345"));
    EXPECT_EQ(code->cursorPosition(), 3);
    // A letter in the middle is dropped where it was typed.
    code->setCursorPosition(1);
    // The raw text is briefly 1x29345, seven characters long. The letter has to go before the
    // length is cut: cutting first would leave 1x2934 and lose the final 5.
    QTest::keyClicks(code, QStringLiteral("x"));
    settle();
    EXPECT_EQ(window->state().pairingCode(), QStringLiteral("129345"));
    EXPECT_EQ(code->cursorPosition(), 1);

    // No button is a default one, so Return neither rescans (which would
    // empty the device list) nor pairs.
    window->state().setFingerprintConfirmed(true);
    settle();
    // Pairing must be possible at this point, otherwise Return could not start it anyway and the
    // checks below would prove nothing.
    ASSERT_TRUE(sheet().pairButton()->isEnabled());
    // A rescan would add another browse, so an unchanged count shows that Return did not start
    // one.
    const int browses = int(world.dnsSd->browses().size());
    for (QPushButton* button : sheet().findChildren<QPushButton*>())
        EXPECT_FALSE(button->autoDefault() || button->isDefault()) << button->text().toStdString();
    // Return is pressed in both input widgets, the code field and the confirmation toggle.
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClick(sheet().confirmationToggle(), Qt::Key_Return);
    settle();
    EXPECT_EQ(int(world.dnsSd->browses().size()), browses);
    EXPECT_EQ(sheet().deviceRows().size(), 1);
    EXPECT_TRUE(phone->requests().isEmpty());
    EXPECT_NE(window->connectSheet(), nullptr);
}

TEST_F(PhoneConnectTest, TappingADeviceAlwaysResetsCodeAndConfirmation)
{
    click(phoneRow());
    typeCode(QStringLiteral("123456"));
    click(sheet().confirmationToggle());
    EXPECT_TRUE(window->state().fingerprintConfirmed());
    EXPECT_TRUE(sheet().pairButton()->isEnabled());
    // Clicks the row that is already chosen. Choosing counts as a fresh start even then, so an
    // earlier confirmation never carries over to the new choice.
    click(phoneRow());
    // State and widgets are checked in pairs, since a reset that reached only one of them would
    // leave the sheet showing something the state does not hold.
    EXPECT_EQ(window->state().pairingCode(), QString());
    EXPECT_EQ(sheet().codeField()->text(), QString());
    EXPECT_FALSE(window->state().fingerprintConfirmed());
    EXPECT_FALSE(sheet().confirmationToggle()->isChecked());
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
}

// Takes away one condition at a time: no device chosen, a code one digit short, no confirmation,
// and finally a store that is busy.
TEST_F(PhoneConnectTest, PairButtonNeedsEverythingAndAnIdleStore)
{
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
    click(phoneRow());
    typeCode(QStringLiteral("12345"));
    click(sheet().confirmationToggle());
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
    typeCode(QStringLiteral("123456"));
    EXPECT_TRUE(sheet().pairButton()->isEnabled());
    click(sheet().confirmationToggle());
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
    click(sheet().confirmationToggle());

    // Busy with another pairing: held by the phone until released.
    phone->setReplyFault(phonesim::Route::pairing, phonesim::ReplyFault{.hold = true});
    // The phone keeps back its pairing reply, so the store stays busy for as long as the checks
    // need.
    click(sheet().pairButton());
    // Waits until the request has reached the phone; before that the store might not be seen as
    // busy yet.
    ASSERT_TRUE(phone->waitForHeld(1, 10s));
    settle();
    EXPECT_TRUE(world.store->isBusy());
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
    window->flush();
    // Being busy blocks a second pairing but not the import of a manifest.
    EXPECT_TRUE(window->importManifestAction()->isEnabled());
    phone->releaseHeld();
    // Lets the held pairing finish before the fixture takes the phone and the window down.
    ASSERT_TRUE(waitUntil([&] { return !world.store->isBusy(); }, 10s));
}

TEST_F(PhoneConnectTest, RightCodeLoadsTheCatalogClosesTheSheetAndClearsTheCode)
{
    click(phoneRow());
    // Copied before pairing to compare afterwards: success clears the code and the confirmation
    // but keeps the chosen device.
    const QString deviceID = *window->state().pairingDeviceID();
    typeCode(QStringLiteral("123456"));
    click(sheet().confirmationToggle());
    click(sheet().pairButton());
    // The sheet closes by itself after a successful pairing, so the state turning showCatalog off
    // is the sign to wait for.
    ASSERT_TRUE(waitUntil([&] { return !window->state().showCatalog(); }, 10s));
    settle();
    EXPECT_EQ(window->connectSheet(), nullptr);
    EXPECT_EQ(window->state().pairingCode(), QString());
    EXPECT_FALSE(window->state().fingerprintConfirmed());
    EXPECT_EQ(window->state().pairingDeviceID(), deviceID);
    EXPECT_EQ(world.store->transferSessions().size(), 1);
    ASSERT_FALSE(world.store->library().projects.isEmpty());
    EXPECT_EQ(window->alertBox(), nullptr);

    // Reopened: the session is listed with its expiry, and "End" ends it.
    window->state().openCatalog();
    settle();
    ASSERT_TRUE(sheet().showsActiveSessions());
    ASSERT_EQ(sheet().sessionRows().size(), 1);
    SessionRow* row = sheet().sessionRows().first();
    EXPECT_EQ(row->deviceName(), QStringLiteral("Mira's iPhone"));
    EXPECT_TRUE(row->detail().startsWith(QStringLiteral("Read-only \u2022 expires ")));
    click(row->endButton());
    // Ending a session is awaited like pairing; the list is not expected to be empty right after
    // the click.
    ASSERT_TRUE(waitUntil([&] { return world.store->transferSessions().isEmpty(); }, 10s));
    settle();
    EXPECT_FALSE(sheet().showsActiveSessions());
}

TEST_F(PhoneConnectTest, WrongCodeShowsTheAlertAboveTheSheetAndChangesNothing)
{
    click(phoneRow());
    // A complete code of six digits, so the pair button is enabled and the refusal has to come
    // from the phone, which accepts 123456 in the other tests.
    typeCode(QStringLiteral("654321"));
    click(sheet().confirmationToggle());
    click(sheet().pairButton());
    ASSERT_TRUE(waitUntil([&] { return world.store->errorMessage().has_value(); }, 10s));
    settle();
    ASSERT_NE(window->alertBox(), nullptr);
    // Having the sheet as its parent keeps the box above the sheet rather than behind it.
    EXPECT_EQ(window->alertBox()->parentWidget(), window->connectSheet());
    EXPECT_TRUE(window->alertBox()->text().startsWith(QStringLiteral("Secure camera connection failed: ")));
    EXPECT_NE(window->connectSheet(), nullptr);
    // A failed attempt keeps the code, the confirmation and the open sheet, so the user can
    // correct one digit without starting over.
    EXPECT_EQ(window->state().pairingCode(), QStringLiteral("654321"));
    EXPECT_EQ(sheet().codeField()->text(), QStringLiteral("654321"));
    EXPECT_TRUE(window->state().fingerprintConfirmed());
    EXPECT_TRUE(world.store->transferSessions().isEmpty());
    QTest::mouseClick(window->alertBox()->button(QMessageBox::Ok), Qt::LeftButton);
    settle();
    // Closing the box also clears the error in the store, and the sheet stays open for another
    // try.
    EXPECT_EQ(world.store->errorMessage(), std::nullopt);
    EXPECT_NE(window->connectSheet(), nullptr);
}

TEST_F(PhoneConnectTest, AChosenPhoneThatGoesAwayKeepsItsFieldsUntilItReturns)
{
    click(phoneRow());
    const QString deviceID = *window->state().pairingDeviceID();
    typeCode(QStringLiteral("1234"));
    click(sheet().confirmationToggle());

    // Scanning again empties the device list, and the phone stays away until the test advertises
    // it once more.
    click(sheet().scanAgainButton());
    EXPECT_TRUE(sheet().deviceRows().isEmpty());
    EXPECT_TRUE(sheet().showsWaitingBlock());
    EXPECT_FALSE(sheet().showsVerification());
    EXPECT_FALSE(sheet().pairButton()->isEnabled());
    // The fields are hidden because their device is no longer listed, but the state keeps the
    // choice and the unfinished code.
    EXPECT_EQ(window->state().pairingDeviceID(), deviceID);
    EXPECT_EQ(window->state().pairingCode(), QStringLiteral("1234"));

    // Closed and opened again, then the phone is back.
    QTest::mouseClick(sheet().closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(window->connectSheet(), nullptr);
    window->state().openCatalog();
    // Advertised with the same name, type, record, address and port as before, so the phone
    // matches the id kept in the state and its fields return without a click on the row.
    world.advertise(phone->config().serviceName, kTransfer, phone->txtRecord(), phone->config().address, phone->port());
    settle();
    ASSERT_TRUE(sheet().showsVerification());
    EXPECT_EQ(sheet().codeField()->text(), QStringLiteral("1234"));
    EXPECT_TRUE(sheet().confirmationToggle()->isChecked());
}

// Collects the log messages while one pairing fails and a second one succeeds, then searches them
// for both codes.
TEST_F(PhoneConnectTest, ThePairingCodeIsNeverLogged)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture locals. The mutex is needed because Qt calls the handler on whichever thread logs.
    static std::mutex mutex;
    static QStringList lines;
    // Statics outlive the test body, so lines from an earlier run in the same process have to go.
    lines.clear();
    // Turns on the debug messages of the orvo categories, so that the search covers them as well.
    QLoggingCategory::setFilterRules(QStringLiteral("orvo.*.debug=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
              const std::lock_guard lock(mutex);
              lines.append(m);
          });
    click(phoneRow());
    typeCode(QStringLiteral("987650"));
    click(sheet().confirmationToggle());
    click(sheet().pairButton());
    ASSERT_TRUE(waitUntil([&] { return world.store->errorMessage().has_value(); }, 10s));
    typeCode(QStringLiteral("123456"));
    // Clears the error directly in the store instead of through the Ok button of the box, before
    // the second attempt.
    world.store->setErrorMessage(std::nullopt);
    settle();
    click(sheet().pairButton());
    ASSERT_TRUE(waitUntil([&] { return !world.store->transferSessions().isEmpty(); }, 10s));
    // Restored before the lock is taken below: a message logged on this thread while it holds the
    // lock would make the handler lock the same mutex again, and std::mutex is not recursive.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    const std::lock_guard lock(mutex);
    // Without a single captured line the loop below would pass without having checked anything.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("987650"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("123456"))) << line.toStdString();
    }
}

TEST_F(ConnectSheetTest, LiveCamerasCanBeAskedToShareFiles)
{
    camerasim::CameraSimulator cameras;
    const auto addCamera = [&](int n, const QString& name, const QString& role, bool recording,
                               camerasim::TransferModeScript script = {}) -> camerasim::SimulatedCamera& {
        camerasim::SimulatedCameraConfig config;
        config.address = QStringLiteral("127.0.0.%1").arg(150 + n);
        config.udpPort = world.live->boundPort();
        config.destination = QStringLiteral("127.0.0.1");
        config.id = QStringLiteral("camera-%1").arg(n);
        config.name = name;
        config.role = role;
        config.transferMode = script;
        if (recording)
            config.status.insert(QStringLiteral("recording"), true);
        camerasim::SimulatedCamera& camera = cameras.addCamera(config);
        // The live side learns of a camera from its status message, so one is sent at once.
        camera.sendStatus();
        return camera;
    };
    // A camera that never answers keeps the request pending, so the "Request sent" line stays long
    // enough to be checked.
    camerasim::TransferModeScript silent;
    silent.autoReply = false;
    // Each camera stands for one case: A stays silent, B is recording, Booth has the director
    // role, C is ordinary, D declines, and E is the fifth that would qualify. Booth would sort
    // before Cam A, so its absence shows the role filter at work, and E is the one the limit of
    // four cuts off.
    addCamera(1, QStringLiteral("Cam A"), QStringLiteral("CAMERA"), false, silent);
    addCamera(2, QStringLiteral("Cam B"), QStringLiteral("CAMERA"), true);
    addCamera(3, QStringLiteral("Booth"), QStringLiteral("director"), false);
    addCamera(4, QStringLiteral("Cam C"), QStringLiteral("CAMERA"), false);
    camerasim::TransferModeScript declining;
    declining.accepted = QJsonValue(false);
    addCamera(5, QStringLiteral("Cam D"), QStringLiteral("CAMERA"), false, declining);
    addCamera(6, QStringLiteral("Cam E"), QStringLiteral("CAMERA"), false);
    ASSERT_TRUE(waitUntil([&] { return world.live->cameras().size() == 6; }, 30s));
    settle();

    EXPECT_EQ(sheet().waitingDetail(), QStringLiteral("Choose a live camera and approve the request on that device."));
    // Name order, the Director phone left out, four tiles at most.
    ASSERT_EQ(titles(sheet().cameraTiles()),
        (QStringList{
            QStringLiteral("Cam A"), QStringLiteral("Cam B"), QStringLiteral("Cam C"), QStringLiteral("Cam D")}));
    // A recording camera keeps its place among the four tiles and is only disabled.
    EXPECT_FALSE(sheet().cameraTiles()[1]->isEnabled()); // recording
    EXPECT_FALSE(sheet().showsRequestStatus());

    // A phone of the older type is found but never listed; asking a camera
    // restarts browsing, which forgets it at once.
    world.advertise(QStringLiteral("Legacy phone"), kLegacy, {}, QStringLiteral("127.0.0.159"), 8080);
    settle();
    // The legacy phone counts as discovered, yet the waiting block still shows, because no row is
    // listed for it.
    ASSERT_EQ(world.discovery->devices().size(), 1);
    ASSERT_TRUE(sheet().showsWaitingBlock());

    click(sheet().cameraTiles()[0]);
    EXPECT_TRUE(world.discovery->devices().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return world.live->transferModeRequest().has_value(); }, 30s));
    settle();
    ASSERT_TRUE(sheet().showsRequestStatus());
    EXPECT_EQ(sheet().requestStatusText(), QStringLiteral("Request sent \u2014 approve on Cam A within 30 seconds."));
    EXPECT_EQ(sheet().requestStatusSymbol(), QStringLiteral("hand.tap.fill"));
    // A pending request does not lock the tile, so the camera can be asked again.
    EXPECT_TRUE(sheet().cameraTiles()[0]->isEnabled());

    // The command names this computer as the collector.
    ASSERT_TRUE(waitUntil([&] {
        // Looks for the request by camera id and waits for it, as it may reach the simulator later
        // than it appears in the live state.
        for (const auto& request : cameras.requests())
            if (request.cameraID == QStringLiteral("camera-1"))
                return true;
        return false;
    }));
    QJsonObject payload;
    // Runs on without a break, so the last request to this camera is the one examined if there
    // were several.
    for (const auto& request : cameras.requests())
        if (request.cameraID == QStringLiteral("camera-1"))
            payload = QJsonDocument::fromJson(request.bytes).object();
    EXPECT_EQ(payload.value(QStringLiteral("sender")).toString(), world.store->collectorIdentity());
    const QJsonObject command = payload.value(QStringLiteral("payload")).toObject();
    EXPECT_EQ(command.value(QStringLiteral("action")).toString(), QStringLiteral("REQUEST_TRANSFER_MODE"));
    EXPECT_EQ(command.value(QStringLiteral("target")).toString(), QStringLiteral("camera-1"));
    // The expected name is built from the local one at run time, so the test does not depend on
    // what the computer is called.
    EXPECT_EQ(command.value(QStringLiteral("collectorName")).toString(), collectorNameForRequest(localCollectorName()));

    // A declining camera: the line turns orange with the warning symbol.
    const qsizetype browses = world.dnsSd->browses().size();
    click(sheet().cameraTiles()[3]);
    EXPECT_GT(world.dnsSd->browses().size(), browses);
    // The unanswered request to Cam A is still there, so the presence of a request proves nothing
    // here; the wait is for one marked as failed.
    ASSERT_TRUE(waitUntil(
        [&] { return world.live->transferModeRequest() && world.live->transferModeRequest()->isFailure; }, 30s));
    settle();
    EXPECT_EQ(sheet().requestStatusText(), QStringLiteral("Transfer Mode was declined."));
    EXPECT_EQ(sheet().requestStatusSymbol(), QStringLiteral("exclamationmark.triangle.fill"));

    // The line belongs to the waiting block: a listed phone hides it.
    world.advertise(QStringLiteral("Cam D"), kTransfer, completeTxt(), QStringLiteral("127.0.0.155"), 8443);
    settle();
    EXPECT_FALSE(sheet().showsRequestStatus());
}
