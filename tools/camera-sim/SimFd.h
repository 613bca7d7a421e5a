/*
 * Holds one descriptor at a time, with -1 for none. Moving from it or calling release() leaves -1
 * behind, so the old holder no longer closes it.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace orvo::camerasim {

// Owns one file descriptor and closes it.
class SimFd {
public:
    SimFd() = default;
    explicit SimFd(int fd) : m_fd(fd) { }
    SimFd(SimFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    SimFd& operator=(SimFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    SimFd(const SimFd&) = delete;
    SimFd& operator=(const SimFd&) = delete;
    ~SimFd() { reset(); }

    int get() const noexcept { return m_fd; }
    bool isValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isValid(); }
    // The caller must close the returned descriptor.
    int release() noexcept { return std::exchange(m_fd, -1); }

    // Closes the old descriptor before taking `fd`; without an argument, a second call does
    // nothing.
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

} // namespace orvo::camerasim
