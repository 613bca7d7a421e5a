#pragma once

#include "live/ORVOPreviewProfile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace orvo::ORVOPreviewClient {

// How a run of a preview stream was carried: frames on one connection opened
// with the profile's persistent mode, or one frame fetched with its legacy mode.
enum class Transport { persistent, legacy };

QString rawValue(Transport transport);
// Exact, case-sensitive match of "persistent" or "legacy".
std::optional<Transport> transportFromRawValue(const QString& raw);

// TCP port of a camera's preview service.
inline constexpr quint16 port = 45455;
// Largest frame length accepted.
inline constexpr qint64 maximumFrameBytes = 2 * 1024 * 1024;
// How long after a successful single-frame run a stream keeps asking for
// single frames.
inline constexpr std::chrono::seconds legacyProbeInterval{30};
// Most pixels a frame may declare: a full-HD picture in either orientation,
// the largest a preview carries. A frame whose header declares more is not
// decoded at all, so that a small payload cannot make the desktop decode or
// hold much more than its previews need.
inline constexpr qint64 maximumFramePixels = 1920LL * 1080;

// Time-outs of one call, and an optional wake-up descriptor: once it becomes
// readable, any wait of the call ends at once as if its time-out had expired.
// The caller keeps the descriptor open for the whole call.
struct Options {
    std::chrono::milliseconds singleFrameTimeout{1500};
    std::chrono::milliseconds persistentTimeout{2500};
    int wakeFd = -1;
};

// Called on the receiving thread: whether the stream should go on.
using ShouldContinue = std::function<bool()>;
// Called on the receiving thread once per accepted frame.
using OnFrame = std::function<void(QImage image, Transport transport)>;

// The framing test of a payload: at least 4 bytes, FF D8 first, FF D9 last.
bool isJPEG(const QByteArray& payload);

// Decodes a payload that passed isJPEG; a null image when it does not decode
// or its header declares more than maximumFramePixels.
QImage decode(const QByteArray& payload);

// The profile's persistent mode, then its legacy mode.
std::array<quint8, 2> requestModes(ORVOPreviewProfile profile);

// One single-frame exchange with `mode`: the raw bytes of a frame that
// decodes. Blocking; throws ORVOPreviewError.
QByteArray fetchJPEG(const QString& host, quint16 serverPort, quint8 mode,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(1500), int wakeFd = -1);

// Runs one preview stream until it ends. With `preferLegacy` it makes one
// single-frame request. Otherwise it opens a persistent stream, asks
// `shouldContinue` before every frame read, and falls back to one single-frame
// request when the stream fails before its first frame. Blocking; returns the
// transport of a clean end and throws ORVOPreviewError for a failure.
Transport receive(const QString& host, quint16 serverPort, ORVOPreviewProfile profile, bool preferLegacy,
    const ShouldContinue& shouldContinue, const OnFrame& onFrame, const Options& options = {});

} // namespace orvo::ORVOPreviewClient
