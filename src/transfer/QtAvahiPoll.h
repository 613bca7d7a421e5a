#pragma once

#include <avahi-common/watch.h>

#include <memory>

namespace orvo {

struct QtAvahiPollState;

// Avahi's main-loop abstraction served by the Qt event loop of the thread
// that creates it: file-descriptor watches are QSocketNotifiers and time-outs
// are single-shot QTimers. Must outlive every Avahi object that uses it.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    // Frees the watches and time-outs that Avahi left behind.
    ~QtAvahiPoll();

    QtAvahiPoll(const QtAvahiPoll&) = delete;
    QtAvahiPoll& operator=(const QtAvahiPoll&) = delete;

    const AvahiPoll* api() const;

private:
    std::unique_ptr<QtAvahiPollState> m_state;
};

} // namespace orvo
