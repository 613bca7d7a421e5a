// orvo-desktop: the Orvo desktop application.
#include "app/LibraryLock.h"
#include "app/widgets/shell/ApplicationSetup.h"
#include "app/widgets/shell/ORVODesktopApp.h"
#include "app/widgets/shell/QuitOnSignals.h"
#include "store/AppStore.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    orvo::prepareApplication();
    // Before anything reads or writes the library, and held until the end.
    const orvo::LibraryLock lock(orvo::AppStore::defaultSupportDirectory());
    if (lock.state() == orvo::LibraryLock::State::heldByAnother) {
        orvo::tellAlreadyRunning();
        return 1;
    }
    // Declared first, so that a signal during the shutdown below still only
    // asks to quit instead of cutting an export off.
    const orvo::QuitOnSignals quitOnSignals(&orvo::ORVODesktopApp::quit);
    {
        orvo::ORVODesktopApp desktop;
        desktop.launch();
        application.exec();
    }
    return 0;
}
