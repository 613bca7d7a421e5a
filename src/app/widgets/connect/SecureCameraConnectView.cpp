/*
 * Lays out a dialog for choosing a phone, comparing its fingerprint and entering a code. The
 * constructor builds the blocks once; from then on change signals request a coalesced refresh,
 * which reads the store, the discoveries and the window state and shows, hides or refills the
 * blocks. User input goes the other way: clicks and edits are handed to those objects, and the
 * widgets follow from what they then report. The dialog refers to these objects without owning
 * them, so they have to outlive it.
 */
#include "app/widgets/connect/SecureCameraConnectView.h"

#include "app/ConnectSheetModel.h"
#include "app/LibraryWindowState.h"
#include "app/ShareFilesRequest.h"
#include "app/widgets/CoalescedRefresh.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ViewToneColor.h"
#include "app/widgets/connect/CardButton.h"
#include "app/widgets/connect/SessionRow.h"
#include "app/widgets/connect/Spinner.h"
#include "live/LiveCameraDiscovery.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"
#include "ui/Surfaces.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvo {

namespace {

// Without a border the card is painted with the fill that refreshDevices sets for each row; the
// bordered camera tiles below take their face from the palette and ignore any fill.
const CardButton::Look deviceRowLook{
    .margin = 10,
    .spacing = 11,
    .symbolSize = 20,
    .titleStyle = ui::TextStyle::headline,
    .titleBold = true,
    .detailStyle = ui::TextStyle::caption,
    .cornerRadius = 10,
    .bordered = false,
};

const CardButton::Look cameraTileLook{
    .margin = 9,
    .spacing = 8,
    .symbolSize = 18,
    .titleStyle = ui::TextStyle::callout,
    .titleBold = true,
    .detailStyle = ui::TextStyle::caption2,
    .cornerRadius = 6,
    .bordered = true,
};

// The label has no parent yet; the layout it is added to hands it to the widget that owns that
// layout.
ui::TextLabel* heading(const QString& text)
{
    return new ui::TextLabel(text, ui::textFont(ui::TextStyle::caption, true), ui::Tone::secondary());
}

// The verification panel's backdrop: the regular material, corner radius 12.
class MaterialCard : public QWidget {
public:
    explicit MaterialCard(QWidget* parent = nullptr) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ui::paintRoundedSurface(painter, QRectF(rect()), 12, ui::materialColor(ui::Material::regular, palette()),
            ui::outlineColor(palette()));
    }
};

// Takes the rows out of their layout and deletes them once pending events
// (a click on one of them, say) are delivered.
template <typename Row>
void discardRows(QLayout& layout, QList<Row*>& rows)
{
    // Deletion comes later, so each row leaves the layout and is hidden now. Otherwise old rows
    // would still show beside the new ones that the callers add in the same pass.
    for (Row* row : rows) {
        layout.removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

} // namespace

// The refresh object is a child of the dialog and is deleted with it, which keeps the captured
// pointer from outliving the dialog.
SecureCameraConnectView::SecureCameraConnectView(AppStore& store, LANDiscovery& discovery,
    LiveCameraDiscovery& liveDiscovery, LibraryWindowState& state, QWidget* parent)
    : QDialog(parent), m_store(store), m_discovery(discovery), m_live(liveDiscovery), m_state(state),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setWindowTitle(QStringLiteral("Secure Camera Transfer"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(680, 620);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(
        new ui::TextLabel(QStringLiteral("Secure Camera Transfer"), ui::textFont(ui::TextStyle::title2, true)));
    auto* note = new ui::TextLabel(QStringLiteral("The phone must be foreground-active in Transfer Mode. Camera, "
                                                  "microphone and preview stop first."),
        ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    note->setWordWrap(true);
    titles->addWidget(note);
    header->addLayout(titles, 1);
    m_scanAgain = new ui::SymbolButton(QStringLiteral("Scan Again"), QStringLiteral("arrow.clockwise"));
    header->addWidget(m_scanAgain, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Divider);

    // Everything between the header and the footer scrolls when it grows
    // taller than the sheet.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    scroll->setWidget(body);
    // Has to come after setWidget, which turns the background fill of its widget on. With both
    // fills off, the dialog's own background shows through.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // Active sessions.
    m_sessionsBlock = new QWidget;
    m_sessionColumn = new QVBoxLayout(m_sessionsBlock);
    m_sessionColumn->setContentsMargins(0, 0, 0, 0);
    m_sessionColumn->setSpacing(8);
    // Stays the first item of the column: session rows are appended after it, and discardRows
    // removes just the rows in its list.
    m_sessionColumn->addWidget(heading(QStringLiteral("ACTIVE SESSIONS")));
    sections->addWidget(m_sessionsBlock);

    sections->addWidget(heading(QStringLiteral("CAMERAS IN TRANSFER MODE")));

    // Waiting for a phone: the live cameras that can be asked to share files.
    m_waitingBlock = new QWidget;
    auto* waiting = new QVBoxLayout(m_waitingBlock);
    waiting->setContentsMargins(0, 6, 0, 6);
    waiting->setSpacing(10);
    auto* scanning = new QHBoxLayout;
    scanning->setSpacing(10);
    m_spinner = new Spinner(16);
    scanning->addWidget(m_spinner, 0, Qt::AlignVCenter);
    auto* scanningLines = new QVBoxLayout;
    scanningLines->setSpacing(2);
    scanningLines->addWidget(new ui::TextLabel(
        QStringLiteral("Scanning for authenticated Orvo transfer\u2026"), ui::textFont(ui::TextStyle::body)));
    m_waitingDetail = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    scanningLines->addWidget(m_waitingDetail);
    scanning->addLayout(scanningLines, 1);
    waiting->addLayout(scanning);
    m_tileGrid = new QWidget;
    m_tileLayout = new QGridLayout(m_tileGrid);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setHorizontalSpacing(8);
    m_tileLayout->setVerticalSpacing(8);
    // Equal stretch gives both columns the same width, so a lone tile fills the left one and does
    // not span the row.
    m_tileLayout->setColumnStretch(0, 1);
    m_tileLayout->setColumnStretch(1, 1);
    waiting->addWidget(m_tileGrid);
    const QFont caption = ui::textFont(ui::TextStyle::caption);
    m_requestLine = new ui::SymbolLabel(QString(), QString(), caption, ui::Tone::green(), true);
    waiting->addWidget(m_requestLine);
    sections->addWidget(m_waitingBlock);

    // The advertising phones.
    m_deviceBlock = new QWidget;
    m_deviceColumn = new QVBoxLayout(m_deviceBlock);
    m_deviceColumn->setContentsMargins(0, 0, 0, 0);
    m_deviceColumn->setSpacing(8);
    sections->addWidget(m_deviceBlock);

    // The chosen phone's verification.
    m_verification = new QWidget;
    auto* verificationColumn = new QVBoxLayout(m_verification);
    verificationColumn->setContentsMargins(0, 0, 0, 0);
    verificationColumn->setSpacing(14);
    verificationColumn->addWidget(new Divider);
    auto* card = new MaterialCard;
    auto* panel = new QVBoxLayout(card);
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(10);
    panel->addWidget(heading(QStringLiteral("VERIFY ON BOTH SCREENS")));
    m_fingerprint = new QLabel;
    // A QLabel guesses the format by default; plain text keeps the fingerprint from being read as
    // markup.
    m_fingerprint->setTextFormat(Qt::PlainText);
    m_fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(ui::pixelSize(ui::TextStyle::body));
    mono.setWeight(QFont::DemiBold);
    m_fingerprint->setFont(mono);
    panel->addWidget(m_fingerprint);
    m_confirm = new QCheckBox(QStringLiteral("This 128-bit fingerprint matches the fingerprint shown on the phone"));
    panel->addWidget(m_confirm);
    m_code = new QLineEdit;
    m_code->setEchoMode(QLineEdit::Password);
    m_code->setPlaceholderText(QStringLiteral("Six-digit code from phone"));
    // The hints steer on-screen keyboards but reject nothing typed on a real one. What the field
    // keeps is settled in codeEdited, by way of the state.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    panel->addWidget(m_code);
    auto* codeNote
        = new ui::TextLabel(QStringLiteral("The code is single-use. The read-only authorization stays only in "
                                           "memory and is cancelled on background, path change, expiry or "
                                           "transfer failure."),
            caption, ui::Tone::secondary());
    codeNote->setWordWrap(true);
    panel->addWidget(codeNote);
    verificationColumn->addWidget(card);
    sections->addWidget(m_verification);
    // Takes up the spare height, so that the blocks stay at the top when few of them are shown.
    sections->addStretch(1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new ui::SymbolImage(QStringLiteral("lock.fill"), caption.pixelSize() + 2, ui::Tone::secondary()),
        0, Qt::AlignVCenter);
    footer->addWidget(
        new ui::TextLabel(QStringLiteral("Phone originals are never deleted"), caption, ui::Tone::secondary()), 0,
        Qt::AlignVCenter);
    footer->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"));
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    m_pair = new ui::SymbolButton(QStringLiteral("Pair && Load Projects"), QString());
    m_pair->setProminent(libraryAccentColor());
    footer->addWidget(m_close);
    footer->addWidget(m_pair);
    column->addLayout(footer);

    connect(m_scanAgain, &QPushButton::clicked, &m_discovery, &LANDiscovery::restart);
    connect(m_close, &QPushButton::clicked, &m_state, &LibraryWindowState::dismissCatalog);
    // Escape and the title bar's close button reject a QDialog without touching the Close button,
    // so the state is told here as well.
    connect(this, &QDialog::rejected, &m_state, &LibraryWindowState::dismissCatalog);
    connect(m_pair, &QPushButton::clicked, this, &SecureCameraConnectView::pair);
    // clicked and, below, textEdited are emitted for user input and not for setChecked or setText.
    // That keeps refresh from feeding its own updates back into the state.
    connect(m_confirm, &QCheckBox::clicked, &m_state, &LibraryWindowState::setFingerprintConfirmed);
    connect(m_code, &QLineEdit::textEdited, this, &SecureCameraConnectView::codeEdited);

    connect(&m_store, &AppStore::transferSessionsChanged, m_refresh, &CoalescedRefresh::request);
    connect(&m_store, &AppStore::isBusyChanged, m_refresh, &CoalescedRefresh::request);
    connect(&m_discovery, &LANDiscovery::devicesChanged, m_refresh, &CoalescedRefresh::request);
    connect(&m_live, &LiveCameraDiscovery::camerasChanged, m_refresh, &CoalescedRefresh::request);
    connect(&m_live, &LiveCameraDiscovery::transferModeRequestChanged, m_refresh, &CoalescedRefresh::request);
    // Time alone can change which cameras are listed and which tiles are enabled, as both are
    // worked out against the clock. This signal brings a refresh when nothing else has changed.
    connect(&m_live, &LiveCameraDiscovery::livenessTickChanged, m_refresh, &CoalescedRefresh::request);
    connect(&m_state, &LibraryWindowState::pairingChanged, m_refresh, &CoalescedRefresh::request);
    // Called directly, not requested, so that the dialog is already filled when it is first shown.
    refresh();
}

QPushButton* SecureCameraConnectView::scanAgainButton() const
{
    return m_scanAgain;
}

QPushButton* SecureCameraConnectView::closeButton() const
{
    return m_close;
}

QPushButton* SecureCameraConnectView::pairButton() const
{
    return m_pair;
}

bool SecureCameraConnectView::showsWaitingBlock() const
{
    // isHidden reports the block's own flag, so the answer holds even while the dialog itself is
    // not on screen; isVisible would be false then.
    return !m_waitingBlock->isHidden();
}

QString SecureCameraConnectView::waitingDetail() const
{
    return m_waitingDetail->text();
}

bool SecureCameraConnectView::showsRequestStatus() const
{
    // Both flags are needed: hiding the waiting block does not set the hidden flag of the line
    // inside it.
    return showsWaitingBlock() && !m_requestLine->isHidden();
}

QString SecureCameraConnectView::requestStatusText() const
{
    return m_requestLine->text();
}

QString SecureCameraConnectView::requestStatusSymbol() const
{
    return m_requestLine->symbolName();
}

bool SecureCameraConnectView::showsVerification() const
{
    return !m_verification->isHidden();
}

QLabel* SecureCameraConnectView::fingerprintLabel() const
{
    return m_fingerprint;
}

bool SecureCameraConnectView::showsActiveSessions() const
{
    return !m_sessionsBlock->isHidden();
}

void SecureCameraConnectView::flush()
{
    m_refresh->flush();
}

// Takes no hint of what changed and reads all sources afresh, so it can run at any time and any
// number of times. The device and camera lists are fetched once and passed on, which keeps the
// blocks of one pass in agreement with each other.
void SecureCameraConnectView::refresh()
{
    refreshSessions();

    const QList<DiscoveredDevice> devices = transferDevices(m_discovery.devices());
    const QList<LiveCamera> cameras = shareableCameras(m_live.cameras(), m_live.config().clock.wall());
    // Exactly one of these two blocks is shown: with no phone advertising it is the waiting block
    // with its tiles, and from the first phone on it is the device rows.
    m_waitingBlock->setHidden(!devices.isEmpty());
    m_deviceBlock->setHidden(devices.isEmpty());
    // The qualifier is needed because the member function of the same name hides the free one.
    m_waitingDetail->setText(orvo::waitingDetail(!cameras.isEmpty()));
    refreshTiles(cameras);
    if (const std::optional<TransferModeRequestState>& request = m_live.transferModeRequest()) {
        const RequestStatusModel line = requestStatusLine(request->message, request->isFailure);
        m_requestLine->setSymbol(line.symbol);
        m_requestLine->setTone(uiTone(line.tone));
        m_requestLine->setText(line.text);
        m_requestLine->show();
    } else {
        m_requestLine->hide();
    }
    refreshDevices(devices);

    // The choice is looked up among the phones present now. If the chosen one stops advertising,
    // the verification panel goes away even while the state still holds its identifier.
    const std::optional<DiscoveredDevice> chosen = selectedDevice(devices, m_state.pairingDeviceID());
    m_verification->setHidden(!chosen);
    if (chosen)
        m_fingerprint->setText(chosen->fingerprintDisplay());
    {
        const QSignalBlocker blocker(m_confirm);
        // The box mirrors the state, so a confirmation that the state has dropped is unticked here
        // too.
        m_confirm->setChecked(m_state.fingerprintConfirmed());
    }
    // Setting equal text would still move the cursor to the end and clear the selection and the
    // undo history, so the field is left alone unless it differs.
    if (m_code->text() != m_state.pairingCode()) {
        const QSignalBlocker blocker(m_code);
        m_code->setText(m_state.pairingCode());
    }
    // The store's busy flag counts here too, which is why isBusyChanged is among the signals that
    // request a refresh.
    m_pair->setEnabled(
        canPair(chosen.has_value(), m_state.fingerprintConfirmed(), m_state.pairingCode(), m_store.isBusy()));
    // Repeated on each refresh because a session row made above brings a push button of its own.
    noDefaultButtons();
}

void SecureCameraConnectView::refreshSessions()
{
    const QLocale locale;
    QList<QStringList> keys;
    // A key holds the identifier and then the two texts the row shows. Comparing keys therefore
    // finds the changes a user could see, and a session whose texts stay the same causes no
    // rebuild.
    for (const TransferSessionSummary& session : m_store.transferSessions())
        keys.append({session.deviceId, session.deviceName, sessionDetail(session, locale)});
    m_sessionsBlock->setHidden(keys.isEmpty());
    // Keeping unchanged rows also keeps their buttons, which could otherwise be replaced between a
    // press and its release and lose the click.
    if (keys == m_sessionKeys)
        return;
    m_sessionKeys = keys;
    discardRows(*m_sessionColumn, m_sessionRows);
    for (const QStringList& key : keys) {
        auto* row = new SessionRow(key[1], key[2], m_sessionsBlock);
        AppStore* store = &m_store;
        // The identifier is copied because the keys are local to this call, while the handler
        // lives as long as the row. The store is captured directly, so the handler does not depend
        // on the dialog.
        connect(row->endButton(), &QPushButton::clicked, row, [store, deviceId = key[0]] {
            // The store ends the session on its own; nothing here is
            // touched once it does.
            QCoro::Task<> ending = store->endTransferSession(deviceId);
        });
        m_sessionColumn->addWidget(row);
        m_sessionRows.append(row);
    }
}

void SecureCameraConnectView::refreshTiles(const QList<LiveCamera>& cameras)
{
    const QList<LiveCamera> shown = cameras.mid(0, maximumCameraTiles);
    const QDateTime now = m_live.config().clock.wall();
    m_tileGrid->setHidden(shown.isEmpty());
    bool sameTiles = shown.size() == m_tiles.size();
    // The size comparison comes first and guards the indexing: with four cameras and three tiles
    // the loop never starts. m_tileCameras and m_tiles have the same length after each call, so
    // one index serves both.
    for (qsizetype i = 0; sameTiles && i < shown.size(); ++i)
        sameTiles = shown[i].id == m_tileCameras[i].id && shown[i].name == m_tileCameras[i].name;
    // Replaced even when the tiles are kept, so that the stored cameras carry their latest
    // details; askToShare falls back on them.
    m_tileCameras = shown;
    if (!sameTiles) {
        discardRows(*m_tileLayout, m_tiles);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            auto* tile = new CardButton(cameraTileLook, m_tileGrid);
            tile->setSymbol(QStringLiteral("iphone.gen3.radiowaves.left.and.right"), ui::Tone::green());
            tile->setTexts(shown[i].name, QStringLiteral("Ask to share files"));
            // Captures the identifier and not the camera, since a kept tile can be clicked long
            // after the details it was made from have changed.
            connect(tile, &QAbstractButton::clicked, this, [this, id = shown[i].id] { askToShare(id); });
            // Fills two columns row by row: index 3 goes to row 1, column 1.
            m_tileLayout->addWidget(tile, int(i / 2), int(i % 2));
            m_tiles.append(tile);
        }
    }
    // Runs for kept tiles as well, because whether a camera can be asked depends on the current
    // time and is not part of the comparison above.
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_tiles[i]->setEnabled(cameraTileEnabled(shown[i], now));
}

void SecureCameraConnectView::refreshDevices(const QList<DiscoveredDevice>& devices)
{
    QList<DeviceRowModel> models;
    for (const DiscoveredDevice& device : devices)
        models.append(deviceRow(device, m_state.pairingDeviceID()));
    if (models == m_deviceModels)
        return;
    m_deviceModels = models;
    discardRows(*m_deviceColumn, m_deviceRows);
    for (const DeviceRowModel& model : models) {
        auto* row = new CardButton(deviceRowLook, m_deviceBlock);
        row->setSymbol(model.symbol, uiTone(model.tone));
        row->setTexts(model.serviceName, model.detail);
        if (model.chosen) {
            row->setTrailingSymbol(QStringLiteral("checkmark.circle.fill"), ui::Tone::green());
            row->setFill(ui::Tone::green(), 0.10);
        } else {
            row->setFill(ui::Tone::secondary(), 0.06);
        }
        row->setEnabled(model.enabled);
        // The handler holds the state and a copy of the identifier, nothing of the row. It just
        // records the choice; the rows change in the refresh that pairingChanged requests, after
        // the click is over.
        connect(
            row, &QAbstractButton::clicked, &m_state, [state = &m_state, id = model.id] { state->selectDevice(id); });
        m_deviceColumn->addWidget(row);
        m_deviceRows.append(row);
    }
}

// The state decides what the code becomes and where the cursor belongs, and the field then follows
// it. If the state keeps something other than what was typed, the field is rewritten to match.
void SecureCameraConnectView::codeEdited(const QString& text)
{
    // The cursor position has to be read before setText, which would move it to the end.
    const int cursor = m_state.editPairingCode(text, m_code->cursorPosition());
    if (m_code->text() != m_state.pairingCode()) {
        const QSignalBlocker blocker(m_code);
        m_code->setText(m_state.pairingCode());
    }
    // Comes last for the same reason, so that an edit in the middle of the code leaves the cursor
    // there.
    m_code->setCursorPosition(cursor);
}

void SecureCameraConnectView::pair()
{
    // The phone is looked up again at the click, since refreshes are deferred and the rows on
    // screen may lag behind the discovery. If it has gone, nothing is started.
    const std::optional<DiscoveredDevice> chosen
        = selectedDevice(transferDevices(m_discovery.devices()), m_state.pairingDeviceID());
    if (!chosen)
        return;
    // The pairing goes on if the sheet or its window closes meanwhile; the
    // state it reports to checks that it still exists.
    QCoro::Task<bool> pairing = m_state.pair(m_store, *chosen);
}

// Searches the cameras known now before the copies kept for the tiles, so the request is made with
// the newest details available.
void SecureCameraConnectView::askToShare(const QString& cameraID)
{
    for (const LiveCamera& camera : m_live.cameras())
        if (camera.id == cameraID) {
            askToShareFiles(m_store, m_discovery, m_live, camera);
            return;
        }
    // The camera may have left the live list while its tile was still on screen. The copy stored
    // by refreshTiles then lets the click go through.
    for (const LiveCamera& camera : m_tileCameras)
        if (camera.id == cameraID) {
            askToShareFiles(m_store, m_discovery, m_live, camera);
            return;
        }
}

void SecureCameraConnectView::noDefaultButtons()
{
    // Return must never press a button here: in the code field it would
    // otherwise press "Scan Again" and empty the device list.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Both flags are cleared: push buttons in a QDialog are auto-default from the start, and
        // such a button becomes the default one when it gets the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace orvo
