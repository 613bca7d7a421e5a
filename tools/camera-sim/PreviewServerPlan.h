#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvo::camerasim {

// What a simulated camera's preview service does wrong, if anything.
enum class PreviewFault {
    none,
    lengthZero, // a length prefix of 0, then nothing
    lengthMaximum, // a valid picture of exactly 2,097,152 bytes (the largest allowed)
    lengthTooLarge, // a length prefix of 2,097,153, then nothing
    truncatedPayload, // a length prefix, half the payload, then the connection closes
    markersOnly, // the 4-byte payload FF D8 FF D9
    threeBytePayload, // the payload FF D8 FF
    silentBeforeFirstFrame, // reads the request and sends nothing
    silentAfterFirstFrame, // one frame, then nothing
    persistentRefused, // closes persistent requests at once; single frames are served
    invalidAfterFrames, // `goodFramesBeforeFault` frames, then a payload that is no JPEG
    decompressionBomb, // a small picture whose header declares `bombSize`
    acceptQueueFull, // listens but never accepts, with its queue filled: connects stall
};

// Which requests a fault applies to; the others are served normally.
enum class PreviewFaultScope { everyRequest, persistentRequests, singleFrameRequests };

// How a simulated camera serves previews. Request bytes 1 and 4 get the wall
// size, 2 and 5 the selected size; 4 and 5 stream at their rate.
struct PreviewServerPlan {
    QSize wallSize{320, 180};
    QSize selectedSize{640, 360};
    double wallFPS = 12;
    double selectedFPS = 24;
    int quality = 80;
    // Distinct pictures per size, sent in turn.
    int distinctFrames = 4;
    PreviewFault fault = PreviewFault::none;
    PreviewFaultScope faultScope = PreviewFaultScope::everyRequest;
    int goodFramesBeforeFault = 2;
    QSize bombSize{5000, 5000};
};

// The fault's name as written above ("persistentRefused"), for command lines.
QString previewFaultName(PreviewFault fault);
std::optional<PreviewFault> previewFaultFromName(const QString& name);
QStringList previewFaultNames();

} // namespace orvo::camerasim
