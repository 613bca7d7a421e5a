#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/PreviewStreamKey.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <variant>

namespace orvo {

// The changes the preview store's state thread asks of the published maps,
// applied on the main thread in the order given.
struct PreviewFrameUpdate {
    PreviewStreamKey key;
    QImage image;
    ORVOPreviewClient::Transport transport = ORVOPreviewClient::Transport::persistent;
};

struct PreviewErrorUpdate {
    PreviewStreamKey key;
    QString text;
};

// Keep only the entries of these cameras.
struct PreviewRetainUpdate {
    QSet<QString> cameraIDs;
};

using PreviewUpdate = std::variant<PreviewFrameUpdate, PreviewErrorUpdate, PreviewRetainUpdate>;

} // namespace orvo
