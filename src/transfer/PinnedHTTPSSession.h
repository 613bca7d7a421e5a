#pragma once

#include "transfer/HttpExchange.h"
#include "transfer/PinnedHTTPSDelegate.h"
#include "transfer/TransferClientConfig.h"

#include <QFuture>
#include <QThreadPool>

#include <QCoroTask>

#include <memory>

namespace orvo {

// The HTTPS session of one paired phone: one libcurl easy handle (so the
// connection stays alive between requests) pinned by a PinnedHTTPSDelegate,
// never following a redirect, without cookies, proxy or content decoding.
// Its requests run one at a time on the session's own worker thread; the
// awaiting coroutine resumes on its own thread.
class PinnedHTTPSSession {
public:
    PinnedHTTPSSession(PinnedHTTPSDelegate delegate, TransferClientConfig config);
    PinnedHTTPSSession(const PinnedHTTPSSession&) = delete;
    PinnedHTTPSSession& operator=(const PinnedHTTPSSession&) = delete;
    // Cancels whatever is still running and waits for the worker.
    ~PinnedHTTPSSession();

    const PinnedHTTPSDelegate& delegate() const;
    const TransferClientConfig& config() const { return m_config; }

    // Never throws; failures are in the reply.
    QCoro::Task<HttpReply> send(HttpRequest request);

    // Aborts the request in flight and every queued one; the session stays
    // usable for requests sent afterwards.
    void cancelOutstanding();
    // Aborts everything and refuses every later request (a cancelled reply,
    // nothing sent).
    void invalidateAndCancel();
    bool isInvalidated() const;

private:
    struct Engine;
    QFuture<HttpReply> enqueue(HttpRequest request);

    TransferClientConfig m_config;
    std::shared_ptr<Engine> m_engine;
    QThreadPool m_worker;
};

} // namespace orvo
