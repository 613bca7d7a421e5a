/*
 * Lets Avahi run on a Qt event loop by filling an AvahiPoll table with functions that create,
 * change and free watches and time-outs. Each object is allocated here, listed in the owner's set
 * and handed to Avahi as an opaque pointer that later calls cast back. Qt signals enter through
 * dispatchWatch and fireTimeout, which call Avahi's callback. A free that arrives during that
 * callback just sets a flag, and the dispatching function destroys the object once the callback
 * has returned.
 */
#include "transfer/QtAvahiPoll.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace orvo {

namespace {

struct Watch;
struct Timeout;

} // namespace

struct QtAvahiPollState {
    // Its userdata points back to this state, which is how watchNew and timeoutNew find the sets
    // to register in.
    AvahiPoll api{};
    std::unordered_set<Watch*> watches;
    std::unordered_set<Timeout*> timeouts;
};

namespace {

// Avahi may free a watch or a time-out from inside its own callback; then the
// Qt object that is delivering the callback is released only afterwards, with
// deleteLater, so that it is never deleted while it emits.
struct Watch {
    QtAvahiPollState* owner = nullptr;
    int fd = -1;
    int wanted = 0;
    // Events of the callback now running, for watchGetEvents; zero outside a callback.
    int happened = 0;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    // While set, watchFree must not delete the watch, because dispatchWatch still uses it after
    // the callback.
    bool dispatching = false;
    bool freed = false;
};

struct Timeout {
    QtAvahiPollState* owner = nullptr;
    std::unique_ptr<QTimer> timer;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    bool dispatching = false;
    bool freed = false;
};

AvahiWatch* toAvahi(Watch* watch)
{
    return reinterpret_cast<AvahiWatch*>(watch);
}

Watch* fromAvahi(AvahiWatch* watch)
{
    return reinterpret_cast<Watch*>(watch);
}

AvahiTimeout* toAvahi(Timeout* timeout)
{
    return reinterpret_cast<AvahiTimeout*>(timeout);
}

Timeout* fromAvahi(AvahiTimeout* timeout)
{
    return reinterpret_cast<Timeout*>(timeout);
}

template <typename T>
void release(std::unique_ptr<T>& object, bool deferred)
{
    if (!object)
        return;
    if (deferred) {
        // The notifier outlives the watch until the event loop deletes it, and its lambda holds a
        // raw pointer to that watch, so it must not fire again.
        object->setEnabled(false);
        object.release()->deleteLater();
    } else {
        object.reset();
    }
}

void destroyWatch(Watch* watch, bool deferred)
{
    // The destructor loops until the set is empty, so an entry that stayed here would be destroyed
    // twice.
    watch->owner->watches.erase(watch);
    release(watch->reader, deferred);
    release(watch->writer, deferred);
    delete watch;
}

void dispatchWatch(Watch* watch)
{
    if (watch->freed)
        return;
    // The notifier says only "ready"; poll tells which events Avahi asked for
    // really happened, and whether an error or hang-up came with them.
    pollfd request{watch->fd, static_cast<short>(watch->wanted & (POLLIN | POLLOUT)), 0};
    // A zero time-out keeps the event loop from blocking; no event and an error both end the
    // dispatch without a callback.
    if (::poll(&request, 1, 0) <= 0)
        return;
    // poll reports errors and hang-ups unasked, so they are let through beside the wanted events.
    // With only POLLIN wanted, a closed peer can yield POLLIN and POLLHUP together.
    const int events = request.revents & (watch->wanted | POLLERR | POLLHUP);
    if (events == 0)
        return;
    watch->happened = events;
    watch->dispatching = true;
    watch->callback(toAvahi(watch), watch->fd, static_cast<AvahiWatchEvent>(events), watch->userdata);
    watch->dispatching = false;
    watch->happened = 0;
    if (watch->freed)
        destroyWatch(watch, true);
}

void enableNotifier(Watch* watch, std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, bool on)
{
    // A notifier is created the first time its direction is wanted and afterwards merely switched,
    // so a watch that wants input alone never gets a write notifier.
    if (notifier) {
        notifier->setEnabled(on);
        return;
    }
    if (!on)
        return;
    notifier = std::make_unique<QSocketNotifier>(watch->fd, type);
    // The notifier is also the context object, so the connection ends with it.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [watch] { dispatchWatch(watch); });
}

void applyWanted(Watch* watch)
{
    enableNotifier(watch, watch->reader, QSocketNotifier::Read, watch->wanted & AVAHI_WATCH_IN);
    enableNotifier(watch, watch->writer, QSocketNotifier::Write, watch->wanted & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata)
{
    auto* owner = static_cast<QtAvahiPollState*>(api->userdata);
    auto* watch = new Watch;
    watch->owner = owner;
    watch->fd = fd;
    watch->wanted = event;
    watch->callback = callback;
    watch->userdata = userdata;
    owner->watches.insert(watch);
    applyWanted(watch);
    return toAvahi(watch);
}

void watchUpdate(AvahiWatch* avahiWatch, AvahiWatchEvent event)
{
    Watch* watch = fromAvahi(avahiWatch);
    // Avahi may call this from inside the watch's own callback; a watch already marked as freed
    // must not have its notifiers switched on again.
    watch->wanted = event;
    if (!watch->freed)
        applyWanted(watch);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* avahiWatch)
{
    return static_cast<AvahiWatchEvent>(fromAvahi(avahiWatch)->happened);
}

void watchFree(AvahiWatch* avahiWatch)
{
    Watch* watch = fromAvahi(avahiWatch);
    if (watch->dispatching) {
        // dispatchWatch sees this flag when the callback returns and finishes the destruction;
        // until then the disabled notifiers stay silent.
        watch->freed = true;
        if (watch->reader)
            watch->reader->setEnabled(false);
        if (watch->writer)
            watch->writer->setEnabled(false);
        return;
    }
    destroyWatch(watch, false);
}

void destroyTimeout(Timeout* timeout, bool deferred)
{
    timeout->owner->timeouts.erase(timeout);
    if (deferred) {
        timeout->timer->stop();
        timeout->timer.release()->deleteLater();
    }
    delete timeout;
}

// Avahi's times are absolute wall-clock times (gettimeofday).
void arm(Timeout* timeout, const struct timeval* when)
{
    // A null time disarms the time-out but keeps it allocated, so a later update can start it
    // again.
    if (!when) {
        timeout->timer->stop();
        return;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    // From 10.9 s to 11.2 s this gives 1000000 - 700000 = 300000 microseconds, so 300 ms.
    const qint64 micros = (qint64(when->tv_sec) - now.tv_sec) * 1000000 + (qint64(when->tv_usec) - now.tv_usec);
    // Rounds up, so that 1 microsecond becomes 1 ms and not 0; a time already past gives 0 and
    // fires as soon as the event loop runs.
    const qint64 millis = micros <= 0 ? 0 : (micros + 999) / 1000;
    // The cap keeps the cast to int from overflowing.
    timeout->timer->start(static_cast<int>(std::min<qint64>(millis, INT_MAX)));
}

void fireTimeout(Timeout* timeout)
{
    // The timer is single-shot, so it fires again only if it is re-armed, which the callback may
    // do through timeoutUpdate.
    timeout->dispatching = true;
    timeout->callback(toAvahi(timeout), timeout->userdata);
    timeout->dispatching = false;
    if (timeout->freed)
        destroyTimeout(timeout, true);
}

AvahiTimeout* timeoutNew(
    const AvahiPoll* api, const struct timeval* when, AvahiTimeoutCallback callback, void* userdata)
{
    auto* owner = static_cast<QtAvahiPollState*>(api->userdata);
    auto* timeout = new Timeout;
    timeout->owner = owner;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer = std::make_unique<QTimer>();
    timeout->timer->setSingleShot(true);
    timeout->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout->timer.get(), &QTimer::timeout, timeout->timer.get(), [timeout] { fireTimeout(timeout); });
    owner->timeouts.insert(timeout);
    arm(timeout, when);
    return toAvahi(timeout);
}

void timeoutUpdate(AvahiTimeout* avahiTimeout, const struct timeval* when)
{
    Timeout* timeout = fromAvahi(avahiTimeout);
    if (!timeout->freed)
        arm(timeout, when);
}

void timeoutFree(AvahiTimeout* avahiTimeout)
{
    Timeout* timeout = fromAvahi(avahiTimeout);
    if (timeout->dispatching) {
        timeout->freed = true;
        timeout->timer->stop();
        return;
    }
    destroyTimeout(timeout, false);
}

} // namespace

QtAvahiPoll::QtAvahiPoll() : m_state(std::make_unique<QtAvahiPollState>())
{
    AvahiPoll& api = m_state->api;
    // The state lives on the heap, so this address stays valid for as long as the QtAvahiPoll
    // exists.
    api.userdata = m_state.get();
    api.watch_new = watchNew;
    api.watch_update = watchUpdate;
    api.watch_get_events = watchGetEvents;
    api.watch_free = watchFree;
    api.timeout_new = timeoutNew;
    api.timeout_update = timeoutUpdate;
    api.timeout_free = timeoutFree;
}

QtAvahiPoll::~QtAvahiPoll()
{
    // destroyWatch erases the entry it is given, so begin() must be read afresh on each pass.
    while (!m_state->watches.empty())
        destroyWatch(*m_state->watches.begin(), false);
    while (!m_state->timeouts.empty())
        destroyTimeout(*m_state->timeouts.begin(), false);
}

const AvahiPoll* QtAvahiPoll::api() const
{
    return &m_state->api;
}

} // namespace orvo
