/*
 * Links one preview run to the handlers of its store. Frames pass only while the run is current,
 * the end is reported once, and withdrawing clears the flag before it wakes a blocked wait.
 */
#include "live/PreviewRun.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace orvo {

PreviewRun::PreviewRun(QString cameraID, ORVOPreviewProfile profile, QString host, bool preferLegacy, quint64 token,
    FrameHandler onFrame, EndHandler onEnd)
    : m_cameraID(std::move(cameraID)), m_profile(profile), m_host(std::move(host)), m_preferLegacy(preferLegacy),
      m_token(token), m_onFrame(std::move(onFrame)), m_onEnd(std::move(onEnd)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

void PreviewRun::deliver(QImage image, ORVOPreviewClient::Transport transport) const
{
    // A withdrawn run's frames would be dropped on the state thread anyway.
    if (m_onFrame && isCurrent()) {
        m_onFrame(*this, std::move(image), transport);
    }
}

void PreviewRun::end(End end)
{
    // The exchange lets one caller through even if two threads end the run together. A withdrawn
    // run still reports its end.
    if (!m_ended.exchange(true) && m_onEnd) {
        m_onEnd(*this, std::move(end));
    }
}

void PreviewRun::withdraw()
{
    if (m_current.exchange(false, std::memory_order_acq_rel) && m_wakeFd.isOpen()) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd.get(), &one, sizeof one);
    }
}

} // namespace orvo
