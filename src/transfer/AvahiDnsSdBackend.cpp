#include "transfer/AvahiDnsSdBackend.h"

#include "transfer/QtAvahiPoll.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/strlst.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace orvo {

namespace {

// Avahi writes types and domains without the trailing dot that DNS-SD names
// carry elsewhere ("_orvo._tcp", "local").
QString withTrailingDot(const char* text)
{
    QString value = QString::fromUtf8(text ? text : "");
    if (!value.endsWith(QLatin1Char('.')))
        value += QLatin1Char('.');
    return value;
}

QByteArray withoutTrailingDot(const QString& text)
{
    QByteArray value = text.toUtf8();
    if (value.endsWith('.'))
        value.chop(1);
    return value;
}

struct ClientFree {
    void operator()(AvahiClient* client) const { avahi_client_free(client); }
};
struct BrowserFree {
    void operator()(AvahiServiceBrowser* browser) const { avahi_service_browser_free(browser); }
};
struct ResolverFree {
    void operator()(AvahiServiceResolver* resolver) const { avahi_service_resolver_free(resolver); }
};

// Each must be freed before the client it belongs to: freeing the client
// frees them too.
using ClientPointer = std::unique_ptr<AvahiClient, ClientFree>;
using BrowserPointer = std::unique_ptr<AvahiServiceBrowser, BrowserFree>;
using ResolverPointer = std::unique_ptr<AvahiServiceResolver, ResolverFree>;

} // namespace

// What one browse asked for; owned by its operation, and by queued deliveries
// while they run.
struct AvahiBrowseRecord : std::enable_shared_from_this<AvahiBrowseRecord> {
    AvahiDnsSdBackend::Engine* engine = nullptr;
    QByteArray type;
    QByteArray domain;
    DnsSdBackend::BrowseCallback callback;
    BrowserPointer browser;
    // Reported found and not yet removed, so that they can be reported
    // removed when the browser dies with the daemon.
    std::vector<DnsSdService> live;
    bool active = true;
};

struct AvahiResolveRecord;

// One of a resolve's two resolvers: each asks for the service together with
// an address of one family, so that an IPv4 address is known even where the
// host has IPv6 ones too (a single resolver yields whichever came first).
struct AvahiAddressLookup {
    AvahiResolveRecord* record = nullptr;
    ResolverPointer resolver;
    std::optional<DnsSdResolution> found; // its latest result, one address at most
    bool failed = false;
};

struct AvahiResolveRecord : std::enable_shared_from_this<AvahiResolveRecord> {
    AvahiDnsSdBackend::Engine* engine = nullptr;
    DnsSdService service;
    DnsSdBackend::ResolveCallback callback;
    AvahiAddressLookup lookups[2]; // IPv4, IPv6
    // The lookup whose result came last: its host name, port and TXT record
    // are the ones reported.
    const AvahiAddressLookup* latest = nullptr;
    bool active = true;

    bool isResolving() const { return lookups[0].resolver || lookups[1].resolver; }
    void stopResolving()
    {
        for (AvahiAddressLookup& lookup : lookups)
            lookup.resolver.reset();
    }
    // The latest result with the address of every lookup that found the same
    // host, IPv4 first.
    DnsSdResolution merged() const
    {
        DnsSdResolution resolution = latest->found.value();
        resolution.addresses.clear();
        for (const AvahiAddressLookup& lookup : lookups)
            if (lookup.found && lookup.found->hostName == resolution.hostName)
                resolution.addresses += lookup.found->addresses;
        return resolution;
    }
};

class AvahiDnsSdBackend::Engine {
public:
    explicit Engine(std::chrono::milliseconds reconnectDelay);
    ~Engine();

    void addBrowse(const std::shared_ptr<AvahiBrowseRecord>& record);
    void removeBrowse(AvahiBrowseRecord* record);
    void addResolve(const std::shared_ptr<AvahiResolveRecord>& record);
    void removeResolve(AvahiResolveRecord* record);

private:
    static void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata);
    static void browseCallback(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiBrowserEvent event, const char* name, const char* type, const char* domain, AvahiLookupResultFlags flags,
        void* userdata);
    static void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
        AvahiResolverEvent event, const char* name, const char* type, const char* domain, const char* hostName,
        const AvahiAddress* address, uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags flags, void* userdata);
    static void lookupAnswered(AvahiAddressLookup* lookup, std::optional<DnsSdResolution> found);

    // Runs `deliver` on the record in a later turn of the event loop, unless
    // its operation has ended by then. Avahi's callbacks come from inside its
    // D-Bus dispatch, where freeing or creating Avahi objects is unsafe.
    template <typename Record, typename Deliver>
    void post(Record* record, Deliver deliver);

    bool isRunning() const;
    void createClient();
    void reconcile();
    void startBrowser(AvahiBrowseRecord* record);
    void dropBrowser(AvahiBrowseRecord* record);
    void startResolver(AvahiResolveRecord* record);
    void failResolver(AvahiResolveRecord* record);

    QtAvahiPoll m_poll; // outlives the client
    QObject m_context; // queued deliveries die with the engine
    QTimer m_reconnectTimer;
    ClientPointer m_client;
    std::vector<AvahiBrowseRecord*> m_browses;
    std::vector<AvahiResolveRecord*> m_resolves;
};

namespace {

// Ends its browse or resolve when destroyed; does nothing once the engine
// itself is gone (it freed the Avahi objects then).
template <typename Record, void (AvahiDnsSdBackend::Engine::*remove)(Record*)>
class AvahiOperation final : public DnsSdOperation {
public:
    AvahiOperation(std::weak_ptr<AvahiDnsSdBackend::Engine> engine, std::shared_ptr<Record> record)
        : m_engine(std::move(engine)), m_record(std::move(record))
    { }
    ~AvahiOperation() override
    {
        m_record->active = false;
        if (const auto engine = m_engine.lock())
            (engine.get()->*remove)(m_record.get());
    }

private:
    std::weak_ptr<AvahiDnsSdBackend::Engine> m_engine;
    std::shared_ptr<Record> m_record;
};

using AvahiBrowseOperation = AvahiOperation<AvahiBrowseRecord, &AvahiDnsSdBackend::Engine::removeBrowse>;
using AvahiResolveOperation = AvahiOperation<AvahiResolveRecord, &AvahiDnsSdBackend::Engine::removeResolve>;

} // namespace

AvahiDnsSdBackend::Engine::Engine(std::chrono::milliseconds reconnectDelay)
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, &m_context, [this] { createClient(); });
    createClient();
}

AvahiDnsSdBackend::Engine::~Engine()
{
    m_reconnectTimer.stop();
    for (AvahiBrowseRecord* record : m_browses) {
        record->active = false;
        record->browser.reset();
    }
    for (AvahiResolveRecord* record : m_resolves) {
        record->active = false;
        record->stopResolving();
    }
    m_browses.clear();
    m_resolves.clear();
    m_client.reset();
}

template <typename Record, typename Deliver>
void AvahiDnsSdBackend::Engine::post(Record* record, Deliver deliver)
{
    QMetaObject::invokeMethod(
        &m_context,
        [weak = record->weak_from_this(), deliver = std::move(deliver)] {
            // Holding the record keeps its callback alive while it runs, even
            // when the callback ends its own operation.
            if (const auto held = weak.lock(); held && held->active)
                deliver(*held);
        },
        Qt::QueuedConnection);
}

bool AvahiDnsSdBackend::Engine::isRunning() const
{
    return m_client && avahi_client_get_state(m_client.get()) == AVAHI_CLIENT_S_RUNNING;
}

void AvahiDnsSdBackend::Engine::createClient()
{
    int error = 0;
    // Avahi calls clientCallback from inside avahi_client_new already.
    m_client.reset(avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, &Engine::clientCallback, this, &error));
    if (!m_client)
        m_reconnectTimer.start(); // no system bus (yet)
}

void AvahiDnsSdBackend::Engine::clientCallback(AvahiClient*, AvahiClientState, void* userdata)
{
    auto* engine = static_cast<Engine*>(userdata);
    QMetaObject::invokeMethod(
        &engine->m_context, [engine] { engine->reconcile(); }, Qt::QueuedConnection);
}

// Brings the browsers and resolvers in line with the client's state as it is
// now (queued state reports may be stale).
void AvahiDnsSdBackend::Engine::reconcile()
{
    if (!m_client)
        return;
    const AvahiClientState state = avahi_client_get_state(m_client.get());
    if (state == AVAHI_CLIENT_S_RUNNING) {
        for (AvahiBrowseRecord* record : m_browses)
            if (!record->browser)
                startBrowser(record);
        return;
    }
    if (state != AVAHI_CLIENT_CONNECTING && state != AVAHI_CLIENT_FAILURE)
        return; // registering or in a name collision: the browsers carry on

    // The daemon is gone: so are our browsers and resolvers on it.
    for (AvahiBrowseRecord* record : m_browses)
        dropBrowser(record);
    for (AvahiResolveRecord* record : m_resolves)
        if (record->isResolving())
            failResolver(record);
    if (state == AVAHI_CLIENT_FAILURE) {
        // The connection is dead; a new client waits for the daemon again.
        m_client.reset();
        createClient();
    }
}

void AvahiDnsSdBackend::Engine::startBrowser(AvahiBrowseRecord* record)
{
    // A browser that cannot be created is retried when the client next
    // reaches the running state.
    record->browser.reset(avahi_service_browser_new(m_client.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
        record->type.constData(), record->domain.constData(), AvahiLookupFlags(0), &Engine::browseCallback, record));
}

void AvahiDnsSdBackend::Engine::dropBrowser(AvahiBrowseRecord* record)
{
    record->browser.reset();
    for (const DnsSdService& service : record->live)
        post(
            record, [service](AvahiBrowseRecord& held) { held.callback(DnsSdBackend::BrowseEvent::removed, service); });
    record->live.clear();
}

void AvahiDnsSdBackend::Engine::startResolver(AvahiResolveRecord* record)
{
    if (isRunning()) {
        const QByteArray name = record->service.name.toUtf8();
        const QByteArray type = withoutTrailingDot(record->service.type);
        const QByteArray domain = withoutTrailingDot(record->service.domain);
        const AvahiProtocol families[] = {AVAHI_PROTO_INET, AVAHI_PROTO_INET6};
        for (int i = 0; i < 2; ++i) {
            AvahiAddressLookup& lookup = record->lookups[i];
            lookup.record = record;
            // Each family over its own protocol: hosts announce their IPv4
            // addresses over IPv4 only, by default, and a resolver takes every
            // record from the protocol its service record came over.
            lookup.resolver.reset(avahi_service_resolver_new(m_client.get(), record->service.interfaceIndex,
                families[i], name.constData(), type.constData(), domain.constData(), families[i], AvahiLookupFlags(0),
                &Engine::resolveCallback, &lookup));
            lookup.failed = !lookup.resolver;
        }
    }
    if (!record->isResolving())
        post(record, [](AvahiResolveRecord& held) { held.callback(std::nullopt); });
}

void AvahiDnsSdBackend::Engine::failResolver(AvahiResolveRecord* record)
{
    record->stopResolving();
    post(record, [](AvahiResolveRecord& held) { held.callback(std::nullopt); });
}

void AvahiDnsSdBackend::Engine::browseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
    AvahiBrowserEvent event, const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
    void* userdata)
{
    auto* record = static_cast<AvahiBrowseRecord*>(userdata);
    Engine* engine = record->engine;
    switch (event) {
    case AVAHI_BROWSER_NEW:
    case AVAHI_BROWSER_REMOVE: {
        const DnsSdService service{
            QString::fromUtf8(name ? name : ""), withTrailingDot(type), withTrailingDot(domain), interface, protocol};
        const auto known = std::find(record->live.begin(), record->live.end(), service);
        if (event == AVAHI_BROWSER_NEW) {
            if (known == record->live.end())
                record->live.push_back(service);
        } else if (known != record->live.end()) {
            record->live.erase(known);
        }
        const auto kind = event == AVAHI_BROWSER_NEW ? BrowseEvent::found : BrowseEvent::removed;
        engine->post(record, [kind, service](AvahiBrowseRecord& held) { held.callback(kind, service); });
        break;
    }
    case AVAHI_BROWSER_FAILURE:
        // Not retried until the client next reaches the running state.
        engine->post(record, [](AvahiBrowseRecord& held) { held.engine->dropBrowser(&held); });
        break;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
    case AVAHI_BROWSER_ALL_FOR_NOW:
        break;
    }
}

void AvahiDnsSdBackend::Engine::resolveCallback(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol,
    AvahiResolverEvent event, const char*, const char*, const char*, const char* hostName, const AvahiAddress* address,
    uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
{
    auto* lookup = static_cast<AvahiAddressLookup*>(userdata);
    if (event != AVAHI_RESOLVER_FOUND) {
        lookupAnswered(lookup, std::nullopt);
        return;
    }
    DnsSdResolution resolution;
    if (hostName)
        resolution.hostName = QString::fromUtf8(hostName);
    resolution.port = port;
    if (txt) {
        QList<QByteArray> strings;
        for (AvahiStringList* entry = txt; entry; entry = avahi_string_list_get_next(entry))
            strings.append(QByteArray(reinterpret_cast<const char*>(avahi_string_list_get_text(entry)),
                static_cast<qsizetype>(avahi_string_list_get_size(entry))));
        resolution.txtRecord = strings;
    }
    if (address) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        if (avahi_address_snprint(text, sizeof text, address))
            resolution.addresses.append(DnsSdAddress{QString::fromLatin1(text), int(interface)});
    }
    lookupAnswered(lookup, std::move(resolution));
}

// A lookup's new result, or its failure (nothing). The resolve fails only
// once both lookups have failed; a lookup that fails after the other found
// the service just takes its address away.
void AvahiDnsSdBackend::Engine::lookupAnswered(AvahiAddressLookup* lookup, std::optional<DnsSdResolution> found)
{
    AvahiResolveRecord* record = lookup->record;
    const bool hadFound = lookup->found.has_value();
    lookup->failed = !found;
    lookup->found = std::move(found);
    if (lookup->found) {
        record->latest = lookup;
    } else if (record->latest == lookup) {
        const AvahiAddressLookup& other = record->lookups[lookup == &record->lookups[0] ? 1 : 0];
        record->latest = other.found ? &other : nullptr;
    }
    if (!record->latest) {
        if (record->lookups[0].failed && record->lookups[1].failed)
            record->engine->post(record, [](AvahiResolveRecord& held) { held.callback(std::nullopt); });
        return;
    }
    if (!lookup->found && !hadFound)
        return; // nothing the caller knows has changed
    record->engine->post(
        record, [resolution = record->merged()](AvahiResolveRecord& held) { held.callback(resolution); });
}

void AvahiDnsSdBackend::Engine::addBrowse(const std::shared_ptr<AvahiBrowseRecord>& record)
{
    record->engine = this;
    m_browses.push_back(record.get());
    if (isRunning())
        startBrowser(record.get());
}

void AvahiDnsSdBackend::Engine::removeBrowse(AvahiBrowseRecord* record)
{
    record->browser.reset();
    std::erase(m_browses, record);
}

void AvahiDnsSdBackend::Engine::addResolve(const std::shared_ptr<AvahiResolveRecord>& record)
{
    record->engine = this;
    m_resolves.push_back(record.get());
    startResolver(record.get());
}

void AvahiDnsSdBackend::Engine::removeResolve(AvahiResolveRecord* record)
{
    record->stopResolving();
    std::erase(m_resolves, record);
}

AvahiDnsSdBackend::AvahiDnsSdBackend(std::chrono::milliseconds reconnectDelay)
    : m_engine(std::make_shared<Engine>(reconnectDelay))
{ }

AvahiDnsSdBackend::~AvahiDnsSdBackend() = default;

std::unique_ptr<DnsSdOperation> AvahiDnsSdBackend::browse(
    const QString& type, const QString& domain, BrowseCallback callback)
{
    auto record = std::make_shared<AvahiBrowseRecord>();
    record->type = withoutTrailingDot(type);
    record->domain = withoutTrailingDot(domain);
    record->callback = std::move(callback);
    m_engine->addBrowse(record);
    return std::make_unique<AvahiBrowseOperation>(m_engine, std::move(record));
}

std::unique_ptr<DnsSdOperation> AvahiDnsSdBackend::resolve(const DnsSdService& service, ResolveCallback callback)
{
    auto record = std::make_shared<AvahiResolveRecord>();
    record->service = service;
    record->callback = std::move(callback);
    m_engine->addResolve(record);
    return std::make_unique<AvahiResolveOperation>(m_engine, std::move(record));
}

} // namespace orvo
