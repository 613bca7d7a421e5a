#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace orvo {

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal, the session
// ending, a launcher stopping the app) into a call of `quit` on the main
// thread, so that the app leaves through its ordinary shutdown instead of
// dying in the middle of writing a file. One instance at a time; the
// destructor puts the previous handlers back.
class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignals() override;

    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvo
