#pragma once

#include "transfer/HttpExchange.h"

#include <cstddef>

namespace orvo {

// Takes a reply's body as it arrives, so that it never has to be held in
// memory whole. Called on the session's worker thread, one call at a time,
// and never after the request's reply has been delivered.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;

    // The status (the accepted one) and headers are in and the first body
    // bytes have arrived. False: the body is not wanted and the transfer
    // stops here.
    virtual bool begin(const HttpReply& head) = 0;
    // The next body bytes, in order. False stops the transfer.
    virtual bool write(const char* data, size_t length) = 0;
    // The request is over, whatever became of it, and `reply` is final.
    // Called once per request, also when begin() never was.
    virtual void finish(const HttpReply& reply) = 0;
};

} // namespace orvo
