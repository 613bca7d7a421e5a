#pragma once

#include "AppTestSupport.h"

#include "app/widgets/shell/ORVODesktopApp.h"
#include "live/LiveLinkConfig.h"
#include "live/LivePreviewConfig.h"
#include "support/FakeDnsSdBackend.h"
#include "support/SkipOrFail.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvo::test {

// A live link on an ephemeral port that takes loopback senders, watches no
// interface and scans nothing.
LiveLinkConfig quietLiveLink();

// What the application is made of in these tests: real objects, on this
// machine only. The store lives on temporary folders (or, with
// `defaultFolders`, on the process's isolated home, as in production),
// Bonjour runs on a hand-driven backend, the live link and the preview
// stores on the configurations below. Every creating closure notes what it
// made, in order.
class ShellWorld {
public:
    explicit ShellWorld(const ORVOLibrary& library = {});

    ORVODesktopAppFactories factories();
    std::unique_ptr<ORVODesktopApp> makeApp();

    LibraryFolders folders;
    bool defaultFolders = false;
    LiveLinkConfig liveLink = quietLiveLink();
    LivePreviewConfig previews;
    LibraryFileChoosers choosers;

    QStringList made;
    QList<FakeDnsSdBackend*> dnsSd;
};

// The application's open windows of one kind.
template <typename Window>
QList<Window*> windowsOf(const ORVODesktopApp& app)
{
    QList<Window*> found;
    for (QWidget* window : app.windows())
        if (auto* typed = qobject_cast<Window*>(window))
            found.append(typed);
    return found;
}

// The top-level widgets that are visible now, in no particular order.
QList<QWidget*> visibleTopLevels();

// Runs the deletions that closed windows asked for.
void runDeferredDeletes();

// A program of this build, by its path below the build folder.
QString builtProgram(const QString& relative);

// Whether these tests may make network and process namespaces here (root,
// unshare and ip).
bool canMakeNamespaces();

// The environment for running the built program on its own home folder:
// HOME and every XDG folder below `home`, the offscreen platform.
QProcessEnvironment programEnvironment(const QString& home);

} // namespace orvo::test

// Skips (or, under CI, fails) a test that needs namespaces where they
// cannot be made.
#define ORVO_REQUIRE_NAMESPACES()                                                                                      \
    do {                                                                                                               \
        if (!::orvo::test::canMakeNamespaces())                                                                        \
            ORVO_SKIP_OR_FAIL("needs root, unshare and ip for a network namespace");                                   \
    } while (false)
