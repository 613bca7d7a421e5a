/*
 * Carries a Unix signal out of its handler into the Qt event loop: the handler writes a byte to a
 * socket pair, a notifier on the other end wakes the main thread, and that calls the quit
 * function. The descriptors are file-scope because a signal handler gets no object, hence one
 * instance at a time.
 */
#include "app/widgets/shell/QuitOnSignals.h"

#include "app/AppLogging.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace orvo {

namespace {

constexpr std::array watchedSignals{SIGINT, SIGTERM, SIGHUP};

// The handler may only make async-signal-safe calls: it writes one byte that
// the main thread's notifier reads.
int signalWriteFd = -1;
int signalReadFd = -1;
std::array<struct sigaction, watchedSignals.size()> previousActions{};

void noteSignal(int)
{
    // write() may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit, QObject* parent) : QObject(parent), m_quit(std::move(quit))
{
    Q_ASSERT(signalWriteFd < 0);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        qCWarning(lcApp) << "No quit on signals:" << qt_error_string(errno);
        return;
    }
    signalWriteFd = fds[0];
    signalReadFd = fds[1];
    m_notifier = new QSocketNotifier(signalReadFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the non-blocking socket, so several signals waiting together cause one quit.
        while (::read(signalReadFd, bytes, sizeof bytes) > 0) {
        }
        qCInfo(lcApp) << "Quitting on a signal.";
        if (m_quit)
            m_quit();
    });

    // Installed last: the handler needs the descriptors set above.
    struct sigaction action { };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &action, &previousActions[i]);
}

QuitOnSignals::~QuitOnSignals()
{
    if (signalWriteFd < 0)
        return;
    // The handlers go back before the descriptors they write to are closed.
    for (std::size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &previousActions[i], nullptr);
    delete m_notifier;
    ::close(signalWriteFd);
    ::close(signalReadFd);
    signalWriteFd = -1;
    signalReadFd = -1;
}

} // namespace orvo
