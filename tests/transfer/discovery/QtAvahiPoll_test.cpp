/*
 * Drives the callback table that QtAvahiPoll hands out against real pipes and real time, with the
 * event loop turned by spin and waitUntil. Each callback gets a log object as userdata, counts
 * itself there and obeys the log's flags, so a test scripts the callback first, runs the loop and
 * then reads the counts. The log needs its api pointer before the loop runs, because callbacks
 * call back into the table. Where an event is expected the wait ends with the count; where silence
 * is expected a fixed time has to pass.
 */
#include "transfer/QtAvahiPoll.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::spin;
using orvo::test::waitUntil;

namespace {

// Both ends are non-blocking because WatchLog::callback reads until read() stops returning data;
// on a blocking pipe with an open writer that loop would hang.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe()
    {
        closeWriter();
        if (fds[0] >= 0)
            ::close(fds[0]);
    }
    void closeWriter()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        // Marks the end as closed, so the destructor's own call does not close a number that may
        // belong to another descriptor by then.
        fds[1] = -1;
    }
    int reader() const { return fds[0]; }
    int writer() const { return fds[1]; }
    int fds[2] = {-1, -1};
};

// What a watch callback saw.
struct WatchLog {
    const AvahiPoll* api = nullptr;
    int calls = 0;
    int lastEvents = 0;
    int eventsSeenInside = 0;
    bool freeInside = false;
    bool drain = true;

    static void callback(AvahiWatch* watch, int fd, AvahiWatchEvent event, void* userdata)
    {
        auto* log = static_cast<WatchLog*>(userdata);
        ++log->calls;
        log->lastEvents = event;
        log->eventsSeenInside = log->api->watch_get_events(watch);
        // Emptying the pipe lets one write count as one call; an unread byte keeps the descriptor
        // readable.
        if (log->drain && (event & AVAHI_WATCH_IN)) {
            char buffer[64];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        // Comes last, since the watch must not be used after it is freed.
        if (log->freeInside)
            log->api->watch_free(watch);
    }
};

// Avahi timeouts take absolute wall-clock times, so the delay is added to the current time and
// whole seconds are carried over: 990000 µs plus 30 ms is 1020000 µs, which becomes one more
// second and 20000 µs.
timeval inFuture(std::chrono::milliseconds delay)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const long long micros = now.tv_usec + std::chrono::duration_cast<std::chrono::microseconds>(delay).count();
    return timeval{now.tv_sec + static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
}

struct TimeoutLog {
    const AvahiPoll* api = nullptr;
    int calls = 0;
    int rearmTimes = 0;
    bool freeInside = false;

    static void callback(AvahiTimeout* timeout, void* userdata)
    {
        auto* log = static_cast<TimeoutLog*>(userdata);
        ++log->calls;
        // Each firing uses up one re-arm, so a count of 2 gives three calls: the one the test
        // armed and two from here.
        if (log->rearmTimes > 0) {
            --log->rearmTimes;
            const timeval when = inFuture(1ms);
            log->api->timeout_update(timeout, &when);
        }
        if (log->freeInside)
            log->api->timeout_free(timeout);
    }
};

} // namespace

TEST(QtAvahiPoll, ReadWatchReportsInputAndFollowsUpdates)
{
    QtAvahiPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    WatchLog log{api};
    AvahiWatch* watch = api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &WatchLog::callback, &log);

    spin(20ms);
    EXPECT_EQ(log.calls, 0); // nothing to read yet

    ASSERT_EQ(::write(pipe.writer(), "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return log.calls == 1; }));
    EXPECT_EQ(log.lastEvents, AVAHI_WATCH_IN);
    EXPECT_EQ(log.eventsSeenInside, AVAHI_WATCH_IN);
    EXPECT_EQ(api->watch_get_events(watch), 0); // only meaningful inside the callback

    // Not interested: the pending byte is not reported.
    log.drain = false;
    api->watch_update(watch, static_cast<AvahiWatchEvent>(0));
    ASSERT_EQ(::write(pipe.writer(), "y", 1), 1);
    spin(20ms);
    EXPECT_EQ(log.calls, 1);

    log.drain = true;
    // The byte "y" is still in the pipe, so renewed interest alone has to bring the second call,
    // without another write.
    api->watch_update(watch, AVAHI_WATCH_IN);
    ASSERT_TRUE(waitUntil([&] { return log.calls == 2; }));
    api->watch_free(watch);
}

TEST(QtAvahiPoll, WriteWatchAndHangUp)
{
    QtAvahiPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    WatchLog writable{api};
    writable.freeInside = true; // and freeing inside the callback is safe
    // An empty pipe is writable at once. The returned pointer is dropped because the callback
    // frees the watch.
    api->watch_new(api, pipe.writer(), AVAHI_WATCH_OUT, &WatchLog::callback, &writable);
    ASSERT_TRUE(waitUntil([&] { return writable.calls == 1; }));
    EXPECT_EQ(writable.lastEvents, AVAHI_WATCH_OUT);
    spin(20ms);
    EXPECT_EQ(writable.calls, 1); // freed: never again

    WatchLog hangUp{api};
    AvahiWatch* watch = api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &WatchLog::callback, &hangUp);
    pipe.closeWriter();
    // At least one call, not exactly one: reading does not clear a hang-up, so it may be reported
    // again before the watch is freed.
    ASSERT_TRUE(waitUntil([&] { return hangUp.calls >= 1; }));
    EXPECT_TRUE(hangUp.lastEvents & AVAHI_WATCH_HUP);
    api->watch_free(watch);
}

TEST(QtAvahiPoll, TimeoutsFireOnceAtTheirTimeAndCanBeRearmedOrFreedInside)
{
    QtAvahiPoll poll;
    const AvahiPoll* api = poll.api();

    TimeoutLog once{api};
    QElapsedTimer clock;
    clock.start();
    const timeval soon = inFuture(30ms);
    AvahiTimeout* timeout = api->timeout_new(api, &soon, &TimeoutLog::callback, &once);
    ASSERT_TRUE(waitUntil([&] { return once.calls == 1; }));
    // Allows the 30 ms timeout to come up to 5 ms early.
    EXPECT_GE(clock.elapsed(), 25);
    spin(40ms);
    EXPECT_EQ(once.calls, 1);

    // Re-armed from the callback, then disabled.
    once.rearmTimes = 2;
    const timeval past = inFuture(-5ms);
    api->timeout_update(timeout, &past);
    // One call from before, one for the time already past and two re-arms make 4.
    ASSERT_TRUE(waitUntil([&] { return once.calls == 4; }));
    // This time has already passed, so the timeout is due at once; the null update must cancel it
    // before the loop turns again.
    api->timeout_update(timeout, &soon);
    api->timeout_update(timeout, nullptr);
    spin(50ms);
    EXPECT_EQ(once.calls, 4);
    api->timeout_free(timeout);

    // Created disabled, enabled later, freed inside its callback.
    TimeoutLog freed{api};
    freed.freeInside = true;
    AvahiTimeout* disabled = api->timeout_new(api, nullptr, &TimeoutLog::callback, &freed);
    spin(20ms);
    EXPECT_EQ(freed.calls, 0);
    const timeval now = inFuture(0ms);
    api->timeout_update(disabled, &now);
    ASSERT_TRUE(waitUntil([&] { return freed.calls == 1; }));
    spin(20ms);
    EXPECT_EQ(freed.calls, 1);
}

TEST(QtAvahiPoll, DestructionFreesWhatAvahiLeftBehind)
{
    // The pipe and both logs outlive the poll, so a callback that came too late would still be
    // counted in live objects.
    Pipe pipe;
    WatchLog log;
    TimeoutLog timeoutLog;
    {
        QtAvahiPoll poll;
        const AvahiPoll* api = poll.api();
        log.api = api;
        timeoutLog.api = api;
        api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &WatchLog::callback, &log);
        const timeval soon = inFuture(10ms);
        api->timeout_new(api, &soon, &TimeoutLog::callback, &timeoutLog);
    }
    ASSERT_EQ(::write(pipe.writer(), "x", 1), 1);
    // Long enough for both to have fired: the pipe is readable and the 10 ms timeout is due.
    spin(40ms);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(timeoutLog.calls, 0);
}
