#pragma once

#include "live/LivePreviewConfig.h"
#include "live/PreviewStreamSource.h"

#include <memory>

namespace orvo {

// Runs the live preview streams of one Director window: a wall stream for
// every camera the roster admits and a selected stream for each of those the
// window selects, each a blocking run on a worker thread. Ended runs are
// restarted with a back-off; a camera that only answers single-frame
// requests is asked that way for a while.
//
// All calls are made on the main thread and return at once; scheduling
// state lives on a state thread of its own. Destroying the store returns at
// once too: runs still blocked are woken and end on their own.
class LivePreviewStore final : public PreviewStreamSource {
    Q_OBJECT

public:
    explicit LivePreviewStore(QObject* parent = nullptr);
    explicit LivePreviewStore(LivePreviewConfig config, QObject* parent = nullptr);
    ~LivePreviewStore() override;

    void start(const QList<LiveCamera>& cameras) override;
    void update(const QList<LiveCamera>& cameras) override;
    void select(const QSet<QString>& cameraIDs) override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvo
