#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/ORVOPreviewError.h"
#include "live/ORVOPreviewProfile.h"
#include "live/UniqueFd.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

namespace orvo {

// One run of one preview stream, as the preview store hands it to whoever
// performs it (the preview client on a worker thread, or a test). Safe to use
// from any thread, and after the store is gone: its reports then go nowhere.
class PreviewRun {
public:
    // A clean end names its transport; a failure carries its error.
    using End = std::variant<ORVOPreviewClient::Transport, ORVOPreviewError>;
    using FrameHandler = std::function<void(const PreviewRun& run, QImage image, ORVOPreviewClient::Transport)>;
    using EndHandler = std::function<void(const PreviewRun& run, End end)>;

    PreviewRun(QString cameraID, ORVOPreviewProfile profile, QString host, bool preferLegacy, quint64 token,
        FrameHandler onFrame, EndHandler onEnd);
    PreviewRun(const PreviewRun&) = delete;
    PreviewRun& operator=(const PreviewRun&) = delete;

    const QString& cameraID() const { return m_cameraID; }
    ORVOPreviewProfile profile() const { return m_profile; }
    const QString& host() const { return m_host; }
    bool preferLegacy() const { return m_preferLegacy; }
    quint64 token() const { return m_token; }

    // Whether this run is still the one entitled to its stream; once false it
    // stays false.
    bool isCurrent() const { return m_current.load(std::memory_order_acquire); }
    // Readable once the run is no longer current, so that a blocking wait can
    // end at once; -1 when none could be made (the time-outs still bound it).
    int wakeFd() const { return m_wakeFd.get(); }

    // Reports an accepted frame.
    void deliver(QImage image, ORVOPreviewClient::Transport transport) const;
    // Reports the end of the run; once only.
    void end(End end);

    // The store withdraws the run: isCurrent() turns false and the wake-up
    // descriptor fires.
    void withdraw();

private:
    const QString m_cameraID;
    const ORVOPreviewProfile m_profile;
    const QString m_host;
    const bool m_preferLegacy;
    const quint64 m_token;
    const FrameHandler m_onFrame;
    const EndHandler m_onEnd;
    std::atomic<bool> m_current{true};
    std::atomic<bool> m_ended{false};
    const UniqueFd m_wakeFd;
};

// Starts a run and returns at once; called on the store's state thread.
using PreviewRunFactory = std::function<void(std::shared_ptr<PreviewRun> run)>;

} // namespace orvo
