#pragma once

#include "app/ConnectSheetModel.h"
#include "model/DiscoveredDevice.h"
#include "model/LiveCamera.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvo {

class AppStore;
class CardButton;
class CoalescedRefresh;
class LANDiscovery;
class LibraryWindowState;
class LiveCameraDiscovery;
class SessionRow;
class Spinner;

namespace ui {
class SymbolButton;
class SymbolImage;
class SymbolLabel;
class TextLabel;
} // namespace ui

// The connect sheet: open sessions and their "End" buttons, the phones that
// advertise authenticated transfer (or, while there are none, the live
// cameras that can be asked to share files and the request's state), the
// chosen phone's fingerprint, the confirmation and the pairing code, and
// "Pair & Load Projects". It keeps no state: the chosen device, code and
// confirmation belong to the window's state, so they survive closing and
// reopening. Window-modal, opened with open(). No button is a default one:
// Return in the code field does nothing.
class SecureCameraConnectView : public QDialog {
    Q_OBJECT

public:
    SecureCameraConnectView(AppStore& store, LANDiscovery& discovery, LiveCameraDiscovery& liveDiscovery,
        LibraryWindowState& state, QWidget* parent);

    // What is shown, for tests and screenshots.
    QPushButton* scanAgainButton() const;
    QPushButton* closeButton() const;
    QPushButton* pairButton() const;
    QList<SessionRow*> sessionRows() const { return m_sessionRows; }
    QList<CardButton*> deviceRows() const { return m_deviceRows; }
    QList<CardButton*> cameraTiles() const { return m_tiles; }
    bool showsWaitingBlock() const;
    QString waitingDetail() const;
    bool showsRequestStatus() const;
    QString requestStatusText() const;
    QString requestStatusSymbol() const;
    bool showsVerification() const;
    QLabel* fingerprintLabel() const;
    QCheckBox* confirmationToggle() const { return m_confirm; }
    QLineEdit* codeField() const { return m_code; }
    bool showsActiveSessions() const;

    // Applies pending changes of the shared objects now.
    void flush();

private:
    void refresh();
    void refreshSessions();
    void refreshDevices(const QList<DiscoveredDevice>& devices);
    void refreshTiles(const QList<LiveCamera>& cameras);
    void codeEdited(const QString& text);
    void pair();
    void askToShare(const QString& cameraID);
    void noDefaultButtons();

    AppStore& m_store;
    LANDiscovery& m_discovery;
    LiveCameraDiscovery& m_live;
    LibraryWindowState& m_state;
    CoalescedRefresh* m_refresh;

    ui::SymbolButton* m_scanAgain;
    QWidget* m_sessionsBlock;
    QVBoxLayout* m_sessionColumn;
    QList<SessionRow*> m_sessionRows;
    QList<QStringList> m_sessionKeys;

    QWidget* m_waitingBlock;
    Spinner* m_spinner;
    ui::TextLabel* m_waitingDetail;
    QWidget* m_tileGrid;
    QGridLayout* m_tileLayout;
    QList<CardButton*> m_tiles;
    QList<LiveCamera> m_tileCameras;
    ui::SymbolLabel* m_requestLine;

    QWidget* m_deviceBlock;
    QVBoxLayout* m_deviceColumn;
    QList<CardButton*> m_deviceRows;
    QList<DeviceRowModel> m_deviceModels;

    QWidget* m_verification;
    QLabel* m_fingerprint;
    QCheckBox* m_confirm;
    QLineEdit* m_code;

    QPushButton* m_close;
    ui::SymbolButton* m_pair;
};

} // namespace orvo
