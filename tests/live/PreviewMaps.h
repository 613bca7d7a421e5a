/*
 * Turns a batch of preview updates into calls on the publishing methods inherited from
 * PreviewStreamSource, so a test can read the resulting maps without an engine or a second thread.
 * The stream controls are empty because the updates come from the caller.
 */
#pragma once

#include "live/PreviewStreamSource.h"
#include "live/PreviewUpdate.h"

#include <vector>

namespace orvo::previewtest {

// The published maps alone, fed the updates a schedule posts, as the store's
// main thread would apply them.
class PreviewMaps final : public PreviewStreamSource {
public:
    void start(const QList<LiveCamera>&) override { }
    void update(const QList<LiveCamera>&) override { }
    void select(const QSet<QString>&) override { }
    void stop() override { }

    void apply(const std::vector<PreviewUpdate>& updates, const QDateTime& at = QDateTime::currentDateTimeUtc())
    {
        // Applied strictly in order: a retain drops what earlier updates published, while later
        // frames survive it.
        for (const PreviewUpdate& update : updates) {
            if (const auto* frame = std::get_if<PreviewFrameUpdate>(&update)) {
                publishFrame(frame->key.cameraID, frame->key.profile, frame->image, frame->transport, at);
            } else if (const auto* error = std::get_if<PreviewErrorUpdate>(&update)) {
                publishError(error->key.cameraID, error->key.profile, error->text);
            } else if (const auto* retain = std::get_if<PreviewRetainUpdate>(&update)) {
                retainCameras(retain->cameraIDs);
            }
        }
    }
};

} // namespace orvo::previewtest
