#include "transfer/PinnedHTTPSSession.h"

#include "transfer/ConnectTarget.h"
#include "transfer/HttpBodySink.h"
#include "transfer/TransferLog.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace orvo {

namespace {

void initialiseCurlOnce()
{
    // curl_global_init() has to come before other libcurl use; call_once makes sessions built at
    // the same time on several threads wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TransportError cancelledError()
{
    return TransportError(TransportError::Kind::cancelled, QStringLiteral("The transfer session was ended."));
}

TransportError challengeCancelled(const char* asked)
{
    return TransportError(TransportError::Kind::cancelled,
        QStringLiteral("The camera asked for %1, which this computer does not give; the request was cancelled.")
            .arg(QLatin1String(asked)));
}

TransportError transportError(CURLcode code, const char* detail)
{
    // `detail` must not be null, as its first character is read. An empty one selects libcurl's
    // general text for the code.
    const QString text = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    switch (code) {
    // A certificate that verifyLeaf() refuses ends up here.
    case CURLE_PEER_FAILED_VERIFICATION:
        return TransportError(TransportError::Kind::certificateRejected,
            QStringLiteral("The camera's certificate does not match the pinned fingerprint."));
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError(TransportError::Kind::timedOut, QStringLiteral("The camera did not answer in time."));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_USE_SSL_FAILED:
        return TransportError(
            TransportError::Kind::tls, QStringLiteral("The secure connection to the camera failed: ") + text);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return TransportError(
            TransportError::Kind::connection, QStringLiteral("The connection to the camera failed: ") + text);
    default:
        return TransportError(TransportError::Kind::other, QStringLiteral("The request to the camera failed: ") + text);
    }
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Everything the worker touches. Shared with the queued jobs so that it
// outlives them whatever the order of destruction.
struct PinnedHTTPSSession::Engine {
    // Declared before the handles: their connections point at both.
    PinnedHTTPSDelegate delegate;
    // Bound to the member above, not to the constructor's argument, which is gone once
    // construction ends.
    PinnedHTTPSDelegate::TlsBinding tls{delegate};
    TransferClientConfig config;
    // Members are destroyed in reverse order, so the easy handle is cleaned up before the multi
    // handle, as libcurl asks.
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    // Once set it is not cleared, so jobs queued later are refused too; a raised generation stops
    // only those queued before it.
    std::atomic<bool> invalidated{false};
    std::atomic<quint64> generation{0}; // raised by every cancellation

    // One transfer's state, used by the curl callbacks on the worker.
    struct Transfer {
        // The engine, request and sink are borrowed. They belong to the callers of transfer() and
        // outlast this record, which lives on its stack.
        Engine* engine = nullptr;
        quint64 generation = 0;
        const HttpRequest* request = nullptr;
        HttpBodySink* sink = nullptr; // the request's, when it streams the body
        HttpReply reply;
        qint64 capacity = 0; // the body buffer may hold at most this much
        qint64 received = 0;
        // Tells a write error caused on purpose by onBody() from a real one.
        bool stoppedEarly = false;
        // Set by the first body bytes; `capacity` has no meaning before that.
        bool started = false;
        // Idle rule: no byte moved in either direction for the idle time-out.
        std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
        curl_off_t lastReceived = 0;
        curl_off_t lastSent = 0;
        bool idleTimedOut = false;
    };

    Engine(PinnedHTTPSDelegate d, TransferClientConfig c)
        : delegate(std::move(d)), config(std::move(c)), multi(curl_multi_init()), easy(curl_easy_init())
    {
        // Connections per host: at most one, kept alive between requests.
        curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, 1L);
    }

    // The connect-to entry for the URL's host and port (the session speaks
    // HTTPS only, so 443 when none is written), when discovery knows where
    // that host is.
    std::optional<std::pair<QByteArray, ConnectTarget>> connectRedirection(const QUrl& url) const
    {
        if (!config.resolvedAddresses)
            return std::nullopt;
        const QString host = url.host(QUrl::FullyEncoded);
        const int port = url.port(443);
        const std::optional<ConnectTarget> target = config.resolvedAddresses->find(host, port);
        if (!target)
            return std::nullopt;
        const std::optional<QByteArray> entry = connectToEntry(host, port, *target);
        if (!entry)
            return std::nullopt;
        return std::pair(*entry, *target);
    }

    // A job queued at generation 3 is cancelled as soon as the counter reads 4, whether it is
    // running or still waiting.
    bool isCancelled(quint64 since) const { return invalidated.load() || generation.load() != since; }

    void cancel()
    {
        // Raised before the wake-up; the other way round, the worker could wake, find nothing
        // changed and go back to waiting. Other threads may call this, since curl_multi_wakeup()
        // is made for use during another thread's poll.
        ++generation;
        curl_multi_wakeup(multi.get());
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* context)
    {
        auto& t = *static_cast<Transfer*>(context);
        const size_t length = size * count;
        t.lastActivity = std::chrono::steady_clock::now();
        // This only borrows libcurl's buffer, which is valid during the call; the name and value
        // stored below are copies.
        const QByteArray line = QByteArray::fromRawData(data, qsizetype(length));
        if (line.startsWith("HTTP/")) {
            // A new status line (after an interim 1xx reply): start over.
            t.reply.headers.clear();
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        // Skips the blank line that ends the headers, and any line without a name.
        if (colon <= 0)
            return length;
        const QByteArray name = line.left(colon).trimmed().toLower();
        QByteArray value = line.mid(colon + 1);
        while (!value.isEmpty() && (value.back() == '\n' || value.back() == '\r'))
            value.chop(1);
        // Field values lose their surrounding blanks (spaces and tabs), as
        // HTTP parsing does; nothing more is trimmed.
        qsizetype begin = 0;
        qsizetype end = value.size();
        while (begin < end && (value[begin] == ' ' || value[begin] == '\t'))
            ++begin;
        while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t'))
            --end;
        value = value.mid(begin, end - begin);
        // "Cache-Control: no-cache" followed by "Cache-Control: private" is stored as "no-cache,
        // private" under "cache-control".
        auto it = t.reply.headers.find(name);
        if (it == t.reply.headers.end())
            t.reply.headers.insert(name, value);
        else
            *it += ", " + value;
        return length;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* context)
    {
        auto& t = *static_cast<Transfer*>(context);
        const qint64 length = qint64(size * count);
        // The first body bytes come after the headers, so status and length are known by now. A
        // reply without a body does not get here, and its sink gets no begin().
        if (!t.started) {
            t.started = true;
            long status = 0;
            curl_easy_getinfo(t.engine->easy.get(), CURLINFO_RESPONSE_CODE, &status);
            if (status != t.request->acceptedStatus) {
                t.stoppedEarly = true; // the status alone decides; the body is not needed
                return 0;
            }
            // Stays -1 when the phone names no length. That passes the limit test below, and the
            // running count has to catch an overlong body.
            curl_off_t announced = -1;
            curl_easy_getinfo(t.engine->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            const qint64 limit
                = t.request->expectedBodyBytes >= 0 ? t.request->expectedBodyBytes : t.engine->config.maximumReplyBytes;
            // With 1000 bytes expected and 1200 announced, the transfer stops before anything is
            // stored.
            if (announced > limit) {
                t.reply.bodyOverflowed = true;
                return 0;
            }
            t.capacity = limit;
            if (t.sink) {
                // transfer() fills these two in only after the transfer has ended, but begin()
                // needs them now.
                t.reply.status = int(status);
                t.reply.announcedLength = announced;
                if (!t.sink->begin(t.reply)) {
                    t.stoppedEarly = true;
                    return 0;
                }
            } else {
                // An expected length allocates the buffer once. Otherwise it starts at the
                // announced length, or at 0 when there is none, and grows as data comes in.
                const qint64 initial
                    = t.request->expectedBodyBytes >= 0 ? t.request->expectedBodyBytes : std::max<qint64>(announced, 0);
                t.reply.body = QByteArray(initial, Qt::Uninitialized);
            }
        }
        // A piece that would pass the limit is dropped whole: with a capacity of 1000 and 900
        // received, a piece of 200 leaves the count at 900. Returning 0 makes libcurl stop with
        // CURLE_WRITE_ERROR, and the flag set before it tells transfer() why.
        if (t.received + length > t.capacity) {
            t.reply.bodyOverflowed = true;
            return 0;
        }
        if (t.sink) {
            if (!t.sink->write(data, size_t(length))) {
                t.stoppedEarly = true;
                return 0;
            }
        } else {
            // Doubles the buffer, but to no more than the capacity and no less than what is
            // needed. A full buffer of 100 that gets 30 more bytes grows to 200 when the capacity
            // is 1000. transfer() cuts off the unused rest.
            if (t.received + length > t.reply.body.size())
                t.reply.body.resize(std::max(t.received + length, std::min(t.capacity, t.reply.body.size() * 2)));
            std::memcpy(t.reply.body.data() + t.received, data, size_t(length));
        }
        t.received += length;
        return size_t(length);
    }

    static int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
    {
        auto& t = *static_cast<Transfer*>(context);
        // A value other than 0 makes libcurl abort the transfer. libcurl also calls this while no
        // data moves, so a silent phone can still be cancelled or timed out.
        if (t.engine->isCancelled(t.generation))
            return 1;
        const auto now = std::chrono::steady_clock::now();
        // A change in either count restarts the idle clock, so a long upload without any reply
        // bytes is not taken for idle.
        if (received != t.lastReceived || sent != t.lastSent) {
            t.lastReceived = received;
            t.lastSent = sent;
            t.lastActivity = now;
        } else if (now - t.lastActivity >= t.engine->config.idleTimeout) {
            t.idleTimedOut = true;
            return 1;
        }
        return 0;
    }

    // The request's reply; a body sink hears of its end on every path.
    HttpReply perform(const HttpRequest& request, quint64 since)
    {
        const auto started = std::chrono::steady_clock::now();
        HttpReply reply = transfer(request, since);
        // Runs before the reply is returned, so the sink is finished by the time the sender gets
        // its reply.
        if (request.bodySink)
            request.bodySink->finish(reply);
        logOutcome(request, reply, std::chrono::steady_clock::now() - started);
        return reply;
    }

    static void logOutcome(const HttpRequest& request, const HttpReply& reply, std::chrono::nanoseconds took)
    {
        // The path only: a query could carry something of the phone's.
        const QString what = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path();
        const qint64 milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        // A refused challenge counts as cancelled and is logged at debug level here, because
        // transfer() has already written a warning for it.
        if (reply.failure && !reply.isCancelled()) {
            const QString after = reply.status
                ? QStringLiteral("HTTP %1 and %2 body bytes").arg(reply.status).arg(reply.bodyBytes)
                : QStringLiteral("no reply");
            qCWarning(transferLog).noquote()
                << what << "failed after" << milliseconds << "ms," << after << "in:" << reply.failure->description();
        } else if (reply.failure) {
            qCDebug(transferLog).noquote() << what << "cancelled:" << reply.failure->description();
        } else {
            qCDebug(transferLog).noquote()
                << what << "HTTP" << reply.status << reply.bodyBytes << "body bytes in" << milliseconds << "ms";
        }
    }

    HttpReply transfer(const HttpRequest& request, quint64 since)
    {
        Transfer t;
        t.engine = this;
        t.generation = since;
        t.request = &request;
        t.sink = request.bodySink.get();
        if (isCancelled(since)) {
            t.reply.failure = cancelledError();
            return t.reply;
        }
        // libcurl sends header lines as given: a line break in a value would
        // split it into header lines of someone else's choosing, and a NUL
        // would cut it short. Such a request is not sent at all.
        for (const auto& [name, value] : request.headers) {
            if (name.isEmpty() || name.contains(':') || name.contains(' ') || !isHeaderFieldValue(name)
                || !isHeaderFieldValue(value)) {
                t.reply.failure = TransportError(
                    TransportError::Kind::other, QStringLiteral("The request holds a header that cannot be sent."));
                return t.reply;
            }
        }
        CURL* h = easy.get();
        curl_easy_reset(h);
        char errorText[CURL_ERROR_SIZE] = {};
        const QByteArray url = request.url.toString(QUrl::FullyEncoded).toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        // A discovered host is reached at the address discovery resolved for
        // it; the URL, and with it the Host header, the TLS server name and
        // the pin check, stays as it is.
        std::unique_ptr<curl_slist, HeaderListDeleter> connectTo;
        if (const auto redirection = connectRedirection(request.url)) {
            connectTo.reset(curl_slist_append(nullptr, redirection->first.constData()));
            curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
            if (redirection->second.scopeId > 0)
                curl_easy_setopt(h, CURLOPT_ADDRESS_SCOPE, long(redirection->second.scopeId));
        }
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L); // the pin replaces the host name check
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L); // every connection shows its certificate
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &PinnedHTTPSDelegate::installOnContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &tls);
        // The pin decides alone, so no CA store is needed (nor loaded, unless
        // a test names one to show that it changes nothing).
        const QByteArray caFile = config.certificateAuthorityFile.toUtf8();
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.isEmpty() ? nullptr : caFile.constData());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(config.requestTimeout.count()));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(config.connectTimeout.count()));
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Engine::onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Engine::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

        std::unique_ptr<curl_slist, HeaderListDeleter> headers;
        auto addHeader
            = [&](const QByteArray& line) { headers.reset(curl_slist_append(headers.release(), line.constData())); };
        for (const auto& [name, value] : request.headers)
            addHeader(name + ": " + value);
        // No "Expect: 100-continue" round trip.
        addHeader("Expect:");
        if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            if (request.body.isEmpty())
                addHeader("Content-Type:"); // no form content type for a bodiless POST
        } else if (request.method != "GET") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

        tls.clientCertificateRequested = false;
        const CURLcode result = run();

        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t announced = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        t.reply.status = int(status);
        t.reply.announcedLength = announced;
        t.reply.body.truncate(t.sink ? 0 : t.received);
        t.reply.bodyBytes = t.received;
        t.reply.bodyComplete = result == CURLE_OK;
        if (isCancelled(since)) {
            t.reply.failure = cancelledError();
        } else if (tls.clientCertificateRequested) {
            qCWarning(transferLog) << "The phone asked for a client certificate; the request is cancelled.";
            t.reply.failure = challengeCancelled("a client certificate");
        } else if (t.idleTimedOut) {
            t.reply.failure = transportError(CURLE_OPERATION_TIMEDOUT, "");
        } else if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && (t.stoppedEarly || t.reply.bodyOverflowed))) {
            t.reply.failure = transportError(result, errorText);
            // The phone ended the connection itself before the body's
            // announced end, unlike a reset or a time-out.
            t.reply.bodyCutShort = status != 0 && result == CURLE_PARTIAL_FILE;
        } else if (PinnedHTTPSDelegate::isAuthenticationChallenge(t.reply.status, t.reply.headers)) {
            qCWarning(transferLog) << "The phone answered with an authentication challenge; the request is cancelled.";
            t.reply.failure = challengeCancelled("a password");
        }
        return t.reply;
    }

    // Drives the one transfer through the multi handle, so that a
    // cancellation wakes it at once.
    CURLcode run()
    {
        CURLM* m = multi.get();
        // Wake often enough for the idle rule; a cancellation wakes at once.
        const int pollMilliseconds = int(std::clamp<qint64>(config.idleTimeout.count() / 4, 10, 1000));
        curl_multi_add_handle(m, easy.get());
        CURLcode result = CURLE_OK;
        while (true) {
            int running = 0;
            curl_multi_perform(m, &running);
            if (running == 0) {
                // Only one handle was added, so none running means it has ended. Its result comes
                // through the message queue; curl_multi_perform() does not return it.
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(m, &queued))
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                break;
            }
            // Waits for socket activity, a wake-up or the interval, whichever comes first. An idle
            // time-out of 2000 ms gives an interval of 500 ms; one of 60000 ms would give 15000
            // and is held to 1000.
            curl_multi_poll(m, nullptr, 0, pollMilliseconds, nullptr);
        }
        // The handle has to be taken out before the next request can add it again; the connection
        // stays with the multi handle.
        curl_multi_remove_handle(m, easy.get());
        return result;
    }
};

PinnedHTTPSSession::PinnedHTTPSSession(PinnedHTTPSDelegate delegate, TransferClientConfig config) : m_config(config)
{
    // Has to come before the Engine, whose constructor creates the curl handles.
    initialiseCurlOnce();
    m_engine = std::make_shared<Engine>(std::move(delegate), std::move(config));
    // One thread keeps the handles from being used by two jobs at once and runs the requests one
    // at a time.
    m_worker.setMaxThreadCount(1);
    // A negative value keeps the idle thread from expiring between requests.
    m_worker.setExpiryTimeout(-1);
}

PinnedHTTPSSession::~PinnedHTTPSSession()
{
    // Without cancelling first, the wait below would last until the running transfer and all
    // queued ones had ended by themselves. Queued jobs still run, but each stops at the first test
    // in transfer().
    invalidateAndCancel();
    m_worker.waitForDone();
}

const PinnedHTTPSDelegate& PinnedHTTPSSession::delegate() const
{
    return m_engine->delegate;
}

QFuture<HttpReply> PinnedHTTPSSession::enqueue(HttpRequest request)
{
    std::shared_ptr<Engine> engine = m_engine;
    // Read when the request is queued, not when the job starts, so that a cancellation in between
    // also stops a job still waiting.
    const quint64 since = engine->generation.load();
    return QtConcurrent::run(
        &m_worker, [engine, since, request = std::move(request)] { return engine->perform(request, since); });
}

QCoro::Task<HttpReply> PinnedHTTPSSession::send(HttpRequest request)
{
    // The job is made in a plain function: g++ 12 mishandles a coroutine
    // parameter moved into a lambda capture inside a co_await expression.
    const QFuture<HttpReply> reply = enqueue(std::move(request));
    // Nothing of the session is used after the wait, so the session may be gone when the reply
    // arrives.
    co_return co_await reply;
}

void PinnedHTTPSSession::cancelOutstanding()
{
    // The engine stays usable: a request sent after this call reads the new generation and runs
    // normally.
    m_engine->cancel();
}

void PinnedHTTPSSession::invalidateAndCancel()
{
    // Jobs queued after this call read the raised generation as their own, so only this flag stops
    // them.
    m_engine->invalidated = true;
    m_engine->cancel();
}

bool PinnedHTTPSSession::isInvalidated() const
{
    return m_engine->invalidated.load();
}

} // namespace orvo
