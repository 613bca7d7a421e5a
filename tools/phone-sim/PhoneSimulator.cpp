/*
 * Serves the phone's side of the paired transfer protocol over TLS: a pairing POST hands out a
 * bearer token, which the catalog, the clip files and the session end then ask for. serve() passes
 * each request of a connection to answer(), which records it, applies the route's scripted fault
 * and then calls the code for that route. The bool these methods return tells serve() whether the
 * connection can take another request. m_mutex guards the clips, tokens, faults, recorded requests
 * and hold counters shared between callers and connection handlers, and m_changed wakes whoever
 * waits for a count. Replies are written without the lock, from copies taken under it.
 */
#include "PhoneSimulator.h"

#include "TlsServer.h"

#include "model/JsonReader.h"
#include "model/OrvoError.h"
#include "model/PairingRequest.h"
#include "model/PairingResponse.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <openssl/rand.h>

#include <cstdio>
#include <vector>

namespace orvo::phonesim {

namespace {

// Used both to build each clip's downloadURL and to find the clip again in clipForTarget(), so the
// two stay in step. The clip id is all that follows the last slash.
const QByteArray kFileRoute = "/orvo/v1/files/";
const QByteArray kSessionEndPath = "/orvo/v1/session/end";
const QString kProjectId = QStringLiteral("A0B1C2D3-E4F5-4061-8273-94A5B6C7D8E9");

// A scripted status may be any number; those not listed get a neutral phrase, as the status line
// is built the same way for all.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

using Headers = QList<QPair<QByteArray, QByteArray>>;

QByteArray headBlock(int status, const Headers& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

// `omit` wins over `value`. A value that is set but empty still sends the header, with nothing
// after the colon.
void applyHeader(Headers& headers, const QByteArray& name, const QByteArray& normal, const HeaderFault& fault)
{
    if (!fault.omit)
        headers.append({name, fault.value.value_or(normal)});
}

// "bytes=a-b" exactly, as the client sends it.
std::optional<QPair<qint64, qint64>> requestedRange(const std::optional<QByteArray>& value)
{
    if (!value || !value->startsWith("bytes="))
        return std::nullopt;
    // "bytes=0-99" gives {0, 99}, both ends inclusive. "bytes=100-" and "bytes=-5" fail on their
    // empty half, and "bytes=0-1,4-5" splits into three parts. All of these count as no range, so
    // answerFile() sends the whole file; bounds are checked there, against the clip's size.
    const QList<QByteArray> bounds = value->mid(6).split('-');
    bool okStart = false;
    bool okEnd = false;
    if (bounds.size() != 2)
        return std::nullopt;
    const qint64 start = bounds[0].toLongLong(&okStart);
    const qint64 end = bounds[1].toLongLong(&okEnd);
    if (!okStart || !okEnd)
        return std::nullopt;
    return QPair<qint64, qint64>{start, end};
}

// Routes are matched without the query, while the recorded request keeps the full target.
QByteArray targetPath(const QByteArray& target)
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// 32 bytes become 64 hex digits, plain ASCII that passes unchanged through JSON and the
// Authorization header.
QByteArray randomToken()
{
    unsigned char bytes[32];
    RAND_bytes(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

} // namespace

// The advertised digest is taken once, from the first identity. presentIdentity() leaves it alone,
// so the certificate served can later differ from the one announced.
PhoneSimulator::PhoneSimulator(PhoneSimulatorConfig config)
    : m_config(std::move(config)), m_identity(TlsIdentity::selfSigned(m_config.serviceName)),
      m_advertisedDigest(m_identity.certificateSHA256())
{
    m_server = std::make_unique<TlsServer>(
        m_config.address, m_config.port, m_identity, [this](ServerConnection& connection) { serve(connection); });
    // The server has to exist by now, because port() asks it for the number to announce.
    // avahi-publish announces the service for as long as it runs, hence the process is kept as a
    // member.
    if (m_config.advertise) {
        m_publisher = std::make_unique<QProcess>();
        QStringList arguments{
            QStringLiteral("-s"), m_config.serviceName, QStringLiteral("_orvo-transfer._tcp"), QString::number(port())};
        arguments += txtRecord();
        m_publisher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_publisher->start(QStringLiteral("avahi-publish"), arguments);
        // A missing avahi-publish is reported but does not stop the simulator: clients can still
        // be given discoveredDevice() directly.
        if (!m_publisher->waitForStarted(5000))
            std::fprintf(stderr, "phone simulator: avahi-publish could not be started\n");
    }
}

PhoneSimulator::~PhoneSimulator()
{
    // The announcement is withdrawn first, so that no client finds a server about to stop. The
    // publisher gets two seconds to end by itself before it is killed.
    if (m_publisher) {
        m_publisher->terminate();
        if (!m_publisher->waitForFinished(2000)) {
            m_publisher->kill();
            m_publisher->waitForFinished(2000);
        }
    }
    // Wakes handlers parked in holdHere() before the server is stopped. The handlers use this
    // object's members, so the stop belongs here, before those are destroyed.
    releaseHeld();
    m_server->stop();
}

quint16 PhoneSimulator::port() const
{
    return m_server->port();
}

QUrl PhoneSimulator::catalogURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_config.address);
    url.setPort(port());
    url.setPath(m_config.catalogPath);
    return url;
}

// What a client would learn from the announcement, without any network discovery. It must agree
// with txtRecord(). The service type ends in a dot here, unlike the argument given to
// avahi-publish.
DiscoveredDevice PhoneSimulator::discoveredDevice() const
{
    DiscoveredDevice device;
    device.serviceName = m_config.serviceName;
    device.catalogURL = catalogURL();
    device.serviceType = QStringLiteral("_orvo-transfer._tcp.");
    device.deviceId = m_config.deviceId;
    device.sessionId = m_config.sessionId;
    device.certificateSHA256 = m_advertisedDigest;
    device.pairPath = m_config.pairPath;
    device.foregroundOnly = true;
    return device;
}

// Each entry goes to avahi-publish as one argument and becomes one TXT string. answerPairing()
// expects the client to send back the digest announced as "fp".
QStringList PhoneSimulator::txtRecord() const
{
    return {QStringLiteral("catalog=") + m_config.catalogPath, QStringLiteral("pair=") + m_config.pairPath,
        QStringLiteral("deviceId=") + m_config.deviceId, QStringLiteral("sessionId=") + m_config.sessionId,
        QStringLiteral("fp=") + m_advertisedDigest, QStringLiteral("foreground=1")};
}

void PhoneSimulator::addClip(const SimulatedClip& clip)
{
    std::lock_guard lock(m_mutex);
    SimulatedClip added = clip;
    // The number is the clip's place in the whole list, not among the unnamed ones: after two
    // clips with their own camera ids, an unnamed third becomes "camera-3". It is worked out under
    // the lock so that two callers cannot get the same number.
    if (added.cameraId.isEmpty())
        added.cameraId = QStringLiteral("camera-%1").arg(m_clips.size() + 1);
    m_clips.append(added);
}

void PhoneSimulator::addClipsFromFolder(const QString& folder)
{
    const QDir dir(folder);
    // Sorting by name makes the camera numbers repeatable. Hidden files and subfolders are left
    // out by this filter. The lock is taken per clip, so a catalog request in between can see part
    // of the folder.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        addClip(SimulatedClip::fromFile(dir.filePath(name)));
}

QList<SimulatedClip> PhoneSimulator::clips() const
{
    std::lock_guard lock(m_mutex);
    return m_clips;
}

// Takes m_mutex through clips(), so call it without holding the lock. The revision and creation
// time are fixed, so the same clips give the same bytes on every request.
QByteArray PhoneSimulator::builtCatalog() const
{
    QJsonArray clipArray;
    for (const SimulatedClip& clip : clips()) {
        QJsonArray anchors;
        for (const TimingAnchor& anchor : clip.anchors)
            anchors.append(anchor.toJson());
        QJsonObject entry{
            {QStringLiteral("clipId"), clip.clipId},
            {QStringLiteral("cameraId"), clip.cameraId},
            {QStringLiteral("fileName"), clip.fileName},
            {QStringLiteral("sizeBytes"), clip.sizeBytes},
            {QStringLiteral("sha256"), clip.sha256},
            {QStringLiteral("downloadURL"), QString::fromLatin1(kFileRoute) + clip.clipId},
            {QStringLiteral("finalized"), true},
            {QStringLiteral("mediaKind"), QStringLiteral("video")},
            {QStringLiteral("hasVideo"), true},
            {QStringLiteral("hasAudio"), true},
            {QStringLiteral("anchors"), anchors},
        };
        // Without a meaning the key is left out altogether rather than sent as null.
        if (clip.anchorMeaning)
            entry.insert(QStringLiteral("anchorMeaning"), *clip.anchorMeaning);
        clipArray.append(entry);
    }
    const QJsonObject take{
        {QStringLiteral("takeId"), QStringLiteral("take-001")},
        {QStringLiteral("projectId"), kProjectId},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T12:00:00Z")},
        {QStringLiteral("timelineFPS"), QStringLiteral("30")},
        {QStringLiteral("clips"), clipArray},
    };
    const QJsonObject project{
        {QStringLiteral("projectId"), kProjectId},
        {QStringLiteral("name"), QStringLiteral("Simulated Project")},
        {QStringLiteral("revision"), 1},
        {QStringLiteral("takes"), QJsonArray{take}},
    };
    const QJsonObject catalog{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("deviceId"), m_config.deviceId},
        {QStringLiteral("deviceName"), m_config.deviceName},
        {QStringLiteral("catalogRevision"), 1},
        {QStringLiteral("projects"), QJsonArray{project}},
    };
    return QJsonDocument(catalog).toJson(QJsonDocument::Compact);
}

// Replaces the route's whole fault, so a default ReplyFault clears that route. A request already
// past the copy in answer() keeps the old one.
void PhoneSimulator::setReplyFault(Route route, const ReplyFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_replyFaults[route] = fault;
}

void PhoneSimulator::setRangeFault(const RangeFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_rangeFault = fault;
}

// The bytes are served as given and need not be JSON; no value brings back the built catalog.
// Authorization is still checked first.
void PhoneSimulator::setCatalogBody(const std::optional<QByteArray>& body)
{
    std::lock_guard lock(m_mutex);
    m_catalogBody = body;
}

// The editor runs inside answerPairing() with m_mutex held, so it must not call methods here that
// take the lock: it would block itself.
void PhoneSimulator::setPairingReplyEditor(std::function<void(QJsonObject&)> editor)
{
    std::lock_guard lock(m_mutex);
    m_pairingEditor = std::move(editor);
}

void PhoneSimulator::presentIdentity(const TlsIdentity& identity)
{
    // The identity is set before the connections are dropped, so that a client reconnecting at
    // once meets the new certificate. A certificate is only presented in a handshake, which open
    // connections have behind them.
    m_server->setIdentity(identity);
    m_server->dropConnections();
}

void PhoneSimulator::requestClientCertificates(bool request)
{
    m_server->setRequestsClientCertificate(request);
    m_server->dropConnections();
}

// Puts back the scripted replies only. Issued tokens, recorded requests, a presented identity, the
// client certificate setting and replies now on hold stay as they are.
void PhoneSimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_replyFaults.clear();
    m_rangeFault = RangeFault();
    m_catalogBody.reset();
    m_pairingEditor = nullptr;
}

int PhoneSimulator::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

// Counts the replies on hold at this moment, not all holds so far. Returns false when the timeout
// passes first.
bool PhoneSimulator::waitForHeld(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_held >= count; });
}

void PhoneSimulator::releaseHeld()
{
    std::lock_guard lock(m_mutex);
    // A counter instead of a flag: one call frees every reply now on hold, and a hold that begins
    // later waits for the next call.
    ++m_releases;
    m_changed.notify_all();
}

QList<RecordedRequest> PhoneSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Counts requests since the last clearRequests(). They are recorded before being answered, so true
// does not mean that the reply has gone out.
bool PhoneSimulator::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void PhoneSimulator::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

int PhoneSimulator::connectionsAccepted() const
{
    return m_server->connectionsAccepted();
}

int PhoneSimulator::handshakesFailed() const
{
    return m_server->handshakesFailed();
}

// Gives a caller a valid token without pairing. The request must still carry the right
// X-ORVO-Session-ID to pass isAuthorized().
QByteArray PhoneSimulator::issueToken()
{
    const QByteArray token = randomToken();
    std::lock_guard lock(m_mutex);
    m_tokens.insert(token);
    return token;
}

// Tokens from pairing and from issueToken() count alike. Ending a session removes its token;
// reaching `expiresAt` does not.
int PhoneSimulator::activeSessionCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_tokens.size());
}

void PhoneSimulator::serve(ServerConnection& connection)
{
    while (const auto request = connection.readRequest())
        if (!answer(connection, *request))
            return;
}

// Reads m_tokens without locking, so the caller must hold m_mutex, as answer() does. Tokens and
// pairing codes are replaced by placeholders that still tell right from wrong.
RecordedRequest PhoneSimulator::record(const ServerRequest& request) const
{
    RecordedRequest recorded{request.method, request.target, {}, request.body, requestedRange(request.header("Range"))};
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            // Looks at the token only: a request with a wrong session id is still marked as issued
            // here, though isAuthorized() turns it down. 7 is the length of "Bearer ".
            const bool issued = value.startsWith("Bearer ") && m_tokens.contains(value.mid(7));
            recorded.headers.append(
                {name, issued ? QByteArray("Bearer <issued token>") : QByteArray("<unknown credentials>")});
        } else {
            recorded.headers.append({name, value});
        }
    }
    if (targetPath(request.target) == m_config.pairPath.toUtf8()) {
        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // A body that is no JSON object, or has no such key, is recorded as received. Otherwise it
        // is written anew, so spacing and key order may differ from what the client sent.
        if (body.contains(QStringLiteral("pairingCode"))) {
            const bool right = body.value(QStringLiteral("pairingCode")).toString() == m_config.pairingCode;
            body.insert(
                QStringLiteral("pairingCode"), right ? QStringLiteral("<code>") : QStringLiteral("<wrong code>"));
            recorded.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
    }
    return recorded;
}

// Call without m_mutex held. False means that the wait ended without a release, and callers then
// give up the reply.
bool PhoneSimulator::holdHere(ServerConnection& connection)
{
    quint64 releases = 0;
    {
        std::lock_guard lock(m_mutex);
        ++m_held;
        // Read under the same lock that raises m_held: once waitForHeld() has seen this hold, a
        // following releaseHeld() cannot be missed. If the counter stood at 3, the wait ends when
        // it reads 4.
        releases = m_releases;
        m_changed.notify_all();
    }
    const bool released = connection.waitUntil([&] {
        std::lock_guard lock(m_mutex);
        return m_releases != releases;
    });
    std::lock_guard lock(m_mutex);
    --m_held;
    m_changed.notify_all();
    return released;
}

// Both the token and the session id must match; a missing header fails like a wrong one. The
// scheme is compared with its exact case.
bool PhoneSimulator::isAuthorized(const ServerRequest& request) const
{
    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    std::lock_guard lock(m_mutex);
    return authorization.startsWith("Bearer ") && m_tokens.contains(authorization.mid(7))
        && request.header("X-ORVO-Session-ID") == m_config.sessionId.toUtf8();
}

// Expects a target that starts with kFileRoute, which answer() has checked. The clip is returned
// as a copy, so the list may change while the file is being sent. Of clips with equal ids the
// first wins.
std::optional<SimulatedClip> PhoneSimulator::clipForTarget(const QByteArray& target) const
{
    const QString clipId
        = QString::fromUtf8(QByteArray::fromPercentEncoding(targetPath(target).mid(kFileRoute.size())));
    std::lock_guard lock(m_mutex);
    for (const SimulatedClip& clip : m_clips)
        if (clip.clipId == clipId)
            return clip;
    return std::nullopt;
}

bool PhoneSimulator::writeReply(ServerConnection& connection, int status, QList<QPair<QByteArray, QByteArray>> headers,
    const QByteArray& body, const ReplyFault& fault)
{
    // Announces the full size even when a fault cuts the body short, which is how the client can
    // tell that bytes are missing.
    headers.append({"Content-Length", QByteArray::number(body.size())});
    if (!connection.write(headBlock(status, headers)))
        return false;
    qint64 sent = 0;
    if (fault.holdAfterBodyBytes && *fault.holdAfterBodyBytes < body.size()) {
        sent = *fault.holdAfterBodyBytes;
        if (!connection.write(body.constData(), size_t(sent)) || !holdHere(connection))
            return false;
    }
    // With a body of 100 bytes, a hold at 40 and a drop at 60, 40 bytes go out, the hold follows,
    // then 20 more, and the result is false. Without a drop or reset the cut is the body's size
    // and the connection stays usable.
    const qint64 cut = std::min<qint64>(
        {body.size(), fault.dropAfterBodyBytes.value_or(body.size()), fault.resetAfterBodyBytes.value_or(body.size())});
    if (cut > sent && !connection.write(body.constData() + sent, size_t(cut - sent)))
        return false;
    // Resets only if the reset limit is the one that cut the body; an earlier drop limit ends the
    // connection in the ordinary way.
    if (fault.resetAfterBodyBytes && cut == *fault.resetAfterBodyBytes && cut < body.size())
        connection.resetWhenDone();
    return cut == body.size();
}

bool PhoneSimulator::answer(ServerConnection& connection, const ServerRequest& request)
{
    const QByteArray path = targetPath(request.target);
    std::optional<Route> route;
    if (request.method == "POST" && path == m_config.pairPath.toUtf8())
        route = Route::pairing;
    else if (request.method == "GET" && path == m_config.catalogPath.toUtf8())
        route = Route::catalog;
    else if (request.method == "GET" && path.startsWith(kFileRoute))
        route = Route::file;
    else if (request.method == "POST" && path == kSessionEndPath)
        route = Route::sessionEnd;

    ReplyFault fault;
    std::optional<QByteArray> catalogBody;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any fault acts, so that requests left unanswered show up too. A session
        // end is recorded while its token is still known.
        m_requests.append(record(request));
        m_changed.notify_all();
        if (route)
            fault = m_replyFaults.value(*route);
        catalogBody = m_catalogBody;
    }
    // From here the order decides: a hold can be combined with what follows it, but of status,
    // redirect and challenge the first one set is sent. They come before authorization, and so
    // also reach clients that have not paired.
    if (fault.closeWithoutReply)
        return false;
    if (fault.hold && !holdHere(connection))
        return false;
    if (fault.status)
        return writeReply(connection, *fault.status, {}, {}, ReplyFault());
    if (fault.redirectTo)
        return writeReply(connection, 302, {{"Location", *fault.redirectTo}}, {}, ReplyFault());
    if (fault.authenticate)
        return writeReply(connection, 401, {{"WWW-Authenticate", *fault.authenticate}}, {}, ReplyFault());
    // A known path with the wrong method ends here as well.
    if (!route)
        return writeReply(connection, 404, {}, {}, ReplyFault());

    const Headers json{{"Content-Type", "application/json"}};
    switch (*route) {
    case Route::pairing:
        return answerPairing(connection, request);
    case Route::catalog:
        if (!isAuthorized(request))
            return writeReply(connection, 401, {}, {}, ReplyFault());
        return writeReply(connection, 200, json, catalogBody.value_or(builtCatalog()), fault);
    case Route::file: {
        if (!isAuthorized(request))
            return writeReply(connection, 401, {}, {}, ReplyFault());
        const auto clip = clipForTarget(request.target);
        if (!clip)
            return writeReply(connection, 404, {}, {}, ReplyFault());
        return answerFile(connection, request, *clip, fault);
    }
    case Route::sessionEnd:
        if (!isAuthorized(request))
            return writeReply(connection, 401, {}, {}, ReplyFault());
        {
            std::lock_guard lock(m_mutex);
            // isAuthorized() has just found this header, so it is present. The token goes before
            // the reply is written: a client that has its 204 can no longer use it.
            m_tokens.remove(request.header("Authorization")->mid(7));
        }
        return writeReply(connection, 204, {}, {}, fault);
    }
    return false;
}

bool PhoneSimulator::answerPairing(ServerConnection& connection, const ServerRequest& request)
{
    PairingRequest pairing;
    try {
        pairing = PairingRequest::decode(request.body);
    } catch (const OrvoError&) {
        return writeReply(connection, 400, {}, {}, ReplyFault());
    }
    // Compared with the announced digest, not with the certificate now served, so a client that
    // echoes the announcement still passes after presentIdentity().
    if (pairing.pairingCode != m_config.pairingCode || pairing.certificateSHA256 != m_advertisedDigest)
        return writeReply(connection, 403, {}, {}, ReplyFault());

    const QByteArray token = randomToken();
    PairingResponse response;
    response.schemaVersion = 1;
    response.deviceId = m_config.deviceId;
    response.sessionId = m_config.sessionId;
    response.bearerToken = QString::fromLatin1(token);
    response.expiresAt
        = QDateTime::currentDateTimeUtc().addSecs(m_config.sessionLifetime.count()).toString(Qt::ISODateWithMs);
    response.scopes = {QStringLiteral("catalog.read"), QStringLiteral("files.read")};
    response.certificateSHA256 = m_advertisedDigest;
    response.foregroundOnly = true;
    QJsonObject body = response.toJson();
    ReplyFault fault;
    {
        // The token is stored before the reply goes out, so the client's first request with it is
        // accepted. An editor that changes the token in the body does not change the stored one.
        std::lock_guard lock(m_mutex);
        m_tokens.insert(token);
        if (m_pairingEditor)
            m_pairingEditor(body);
        // Read again because a hold in answer() may have lasted a while: body limits set in the
        // meantime apply to this reply.
        fault = m_replyFaults.value(Route::pairing);
    }
    return writeReply(connection, 200, {{"Content-Type", "application/json"}},
        QJsonDocument(body).toJson(QJsonDocument::Compact), fault);
}

bool PhoneSimulator::answerFile(
    ServerConnection& connection, const ServerRequest& request, const SimulatedClip& clip, const ReplyFault& fault)
{
    RangeFault rf;
    {
        std::lock_guard lock(m_mutex);
        rf = m_rangeFault;
    }
    qint64 start = 0;
    // Inclusive, like the end of a range. An empty file gives -1 and thus a length of 0.
    qint64 end = clip.sizeBytes - 1;
    int status = 200;
    const auto range = requestedRange(request.header("Range"));
    if (range && !rf.ignoreRange) {
        if (range->first < 0 || range->first > range->second || range->second >= clip.sizeBytes)
            return writeReply(connection, 416, {{"Content-Range", "bytes */" + QByteArray::number(clip.sizeBytes)}}, {},
                ReplyFault());
        start = range->first;
        end = range->second;
        status = 206;
    }
    // The delta changes what is sent and announced as Content-Length, but not Content-Range: range
    // 0-99 with a delta of -10 sends 90 bytes yet still names 0-99.
    const qint64 length = std::max<qint64>(0, end - start + 1 + rf.bodyLengthDelta);
    const QByteArray digest = clip.sha256.toLatin1();
    Headers headers{{"Content-Type", "application/octet-stream"}};
    applyHeader(headers, "Accept-Ranges", "bytes", rf.acceptRanges);
    if (status == 206)
        applyHeader(headers, "Content-Range",
            "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/'
                + QByteArray::number(clip.sizeBytes),
            rf.contentRange);
    // Chunked framing replaces Content-Length, so a contentLength fault has no effect together
    // with it.
    if (rf.chunked)
        headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    else
        applyHeader(headers, "Content-Length", QByteArray::number(length), rf.contentLength);
    // With neither a length nor chunks, only the close marks the end of the body. The method must
    // then return false even after sending everything.
    const bool closeDelimited = !rf.chunked && rf.contentLength.omit;
    if (closeDelimited)
        headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    applyHeader(headers, "X-ORVO-SHA256", digest, rf.sha256);
    applyHeader(headers, "ETag", "\"sha256:" + digest + '"', rf.etag);
    if (!connection.write(headBlock(status, headers)))
        return false;

    // One 1 MiB buffer per thread, reused from request to request, so parallel downloads do not
    // share it.
    thread_local std::vector<char> buffer(1 << 20);
    qint64 sent = 0;
    while (sent < length) {
        qint64 n = std::min<qint64>(qint64(buffer.size()), length - sent);
        // Shortens the piece to end exactly on the next limit, since the checks after the write
        // compare for equality. With a drop at 1,500,000 the pieces are 1,048,576 and 451,424
        // bytes.
        for (const auto& limit : {fault.dropAfterBodyBytes, fault.holdAfterBodyBytes, fault.resetAfterBodyBytes})
            if (limit && *limit > sent)
                n = std::min(n, *limit - sent);
        clip.read(start + sent, buffer.data(), n);
        // This offset counts from the start of the reply, while the next one counts from the start
        // of the file: for a range from 1,000, a flip at 1,500 hits byte 500 of the body. Either
        // change is made in the buffer, not in the clip.
        if (rf.corruptByteAt && *rf.corruptByteAt >= sent && *rf.corruptByteAt < sent + n)
            buffer[size_t(*rf.corruptByteAt - sent)] ^= 0x5a;
        if (const auto flip = rf.flipBitAtFileOffset; flip && *flip >= start + sent && *flip < start + sent + n)
            buffer[size_t(*flip - start - sent)] ^= 0x01;
        // Chunk sizes are hexadecimal, so a full buffer is announced as "100000".
        if (rf.chunked && !connection.write(QByteArray::number(n, 16) + "\r\n"))
            return false;
        if (!connection.write(buffer.data(), size_t(n)))
            return false;
        m_fileBodyBytesSent += n;
        if (rf.chunked && !connection.write("\r\n", 2))
            return false;
        sent += n;
        // At equal limits a drop comes before a reset, and both before a hold. A chunked body
        // stopped here lacks its closing chunk, so the client can see that it is incomplete.
        if (fault.dropAfterBodyBytes && sent == *fault.dropAfterBodyBytes)
            return false;
        if (fault.resetAfterBodyBytes && sent == *fault.resetAfterBodyBytes) {
            connection.resetWhenDone();
            return false;
        }
        if (fault.holdAfterBodyBytes && sent == *fault.holdAfterBodyBytes && !holdHere(connection))
            return false;
    }
    // The zero-size chunk ends the body; for an empty file it is all that is sent.
    if (rf.chunked && !connection.write("0\r\n\r\n", 5))
        return false;
    return !closeDelimited;
}

} // namespace orvo::phonesim
