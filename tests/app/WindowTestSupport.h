#pragma once

#include "AppTestSupport.h"

#include "app/LibraryContext.h"
#include "app/widgets/library/LibraryWindow.h"
#include "live/LiveCameraDiscovery.h"
#include "support/FakeDnsSdBackend.h"
#include "transfer/LANDiscovery.h"

#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace orvo::test {

// Everything a library window is given, real and on this machine only: a
// store on temporary folders, Bonjour discovery on a hand-driven backend and
// a live camera listener on an ephemeral loopback port that scans nothing.
class WindowWorld {
public:
    explicit WindowWorld(const ORVOLibrary& library = {}, AppStoreServices services = LibraryFolders::pinnedServices());
    ~WindowWorld();

    LibraryContext context();
    // A window with choosers that answer from the fields below.
    std::unique_ptr<LibraryWindow> makeWindow();

    // A transfer service appears and resolves (TXT strings "key=value").
    void advertise(const QString& name, const QString& type, const QStringList& txt, const QString& host, int port);

    LibraryFolders folders;
    std::unique_ptr<AppStore> store;
    FakeDnsSdBackend* dnsSd = nullptr;
    std::unique_ptr<LANDiscovery> discovery;
    std::unique_ptr<LiveCameraDiscovery> live;

    int directorOpened = 0;
    int manifestAsked = 0;
    int exportFolderAsked = 0;
    // What the choosers answer; nothing: the user cancels.
    std::optional<QString> manifestAnswer;
    std::optional<QString> exportFolderAnswer;
};

// Runs the event loop until every coalesced refresh has run.
void settle();

// The TXT strings of a complete authenticated advertisement.
QStringList completeTxt(const QString& sessionId = QStringLiteral("s-1"));

} // namespace orvo::test
