#pragma once

#include "model/PreviewCapabilities.h"
#include "model/PreviewTransportStatus.h"

#include <QJsonValue>

#include <optional>

namespace orvo {

// The "previewCapabilities" object of a camera status; no value (keep the
// previous capabilities) when it is not an object or its "v" does not read
// as 1 ("v" 1, 1.9 and true pass).
std::optional<PreviewCapabilities> decodePreviewCapabilities(const QJsonValue& value);

// The "previewTransport" object of a camera status; no value (keep the
// previous report) when it is not an object, or when it names no codec, no
// policy and no modes.
std::optional<PreviewTransportStatus> decodePreviewTransport(const QJsonValue& value);

} // namespace orvo
