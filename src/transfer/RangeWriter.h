#pragma once

#include <QtGlobal>

namespace orvo {

// Keeps the body of a verified range as AuthenticatedTransferClient::
// fetchRange receives it, so that a range is never held in memory whole.
// Called on the client's worker thread, one call at a time and only while
// fetchRange runs: beginRange, append..., then endRange or discardRange.
class RangeWriter {
public:
    virtual ~RangeWriter() = default;

    // The reply passed every check that comes before its body; its bytes
    // follow.
    virtual void beginRange() = 0;
    // The next bytes of the range, in order. Throws to stop the request;
    // fetchRange then fails with that error.
    virtual void append(const char* data, qint64 length) = 0;
    // The reply was accepted: returns once every appended byte is kept.
    // Throws like append.
    virtual void endRange() = 0;
    // The reply was refused or broke off, or keeping it failed: takes back
    // every byte appended since beginRange. fetchRange reports the reply's
    // own failure whether or not this throws.
    virtual void discardRange() = 0;
};

} // namespace orvo
