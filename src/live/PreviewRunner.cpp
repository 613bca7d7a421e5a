#include "live/PreviewRunner.h"

#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvo {

namespace {

// One blocking thread per running stream, plus withdrawn runs that are still
// waking up; several Director windows share it. It joins its threads at exit,
// which returns promptly because every store withdraws its runs when it goes.
class PreviewWorkers : public QThreadPool {
public:
    PreviewWorkers()
    {
        setObjectName(QStringLiteral("preview-workers"));
        setMaxThreadCount(64);
    }
};

Q_GLOBAL_STATIC(PreviewWorkers, previewWorkers)

// Decoding previews yields to the window's own thread when the machine is
// busy: each worker thread runs a few steps nicer than the process. Linux
// keeps a nice value per thread; Qt's thread priorities have no effect under
// the default scheduler.
void yieldToTheInterface()
{
    static thread_local const bool lowered = [] {
        const auto thread = static_cast<id_t>(::gettid());
        errno = 0;
        const int current = ::getpriority(PRIO_PROCESS, thread);
        return errno == 0 && ::setpriority(PRIO_PROCESS, thread, std::min(current + 5, 19)) == 0;
    }();
    Q_UNUSED(lowered);
}

} // namespace

void performPreviewRun(PreviewRun& run, quint16 port, ORVOPreviewClient::Options options)
{
    options.wakeFd = run.wakeFd();
    try {
        const auto transport = ORVOPreviewClient::receive(
            run.host(), port, run.profile(), run.preferLegacy(), [&run] { return run.isCurrent(); },
            [&run](QImage image, ORVOPreviewClient::Transport transport) { run.deliver(std::move(image), transport); },
            options);
        run.end(transport);
    } catch (const ORVOPreviewError& error) {
        run.end(error);
    }
}

PreviewRunFactory previewClientRunFactory(quint16 port, ORVOPreviewClient::Options options)
{
    return [port, options](std::shared_ptr<PreviewRun> run) {
        previewWorkers()->start([run = std::move(run), port, options] {
            yieldToTheInterface();
            performPreviewRun(*run, port, options);
        });
    };
}

} // namespace orvo
