#pragma once

#include "transfer/DnsSdBackend.h"

#include <chrono>
#include <memory>

namespace orvo {

// DNS-SD through the Avahi daemon (libavahi-client over the system D-Bus),
// driven by the Qt event loop of the creating thread.
//
// The client does not fail when no daemon runs: browsing waits and begins
// when the daemon appears. When the daemon goes away, every service that its
// browsers had reported is reported removed, and browsing resumes once the
// daemon is back. When the system bus itself cannot be reached, the client is
// created again after `reconnectDelay`.
class AvahiDnsSdBackend final : public DnsSdBackend {
public:
    static constexpr std::chrono::milliseconds defaultReconnectDelay{3000};

    explicit AvahiDnsSdBackend(std::chrono::milliseconds reconnectDelay = defaultReconnectDelay);
    // Frees every Avahi object; operations that outlive the backend do nothing.
    ~AvahiDnsSdBackend() override;

    AvahiDnsSdBackend(const AvahiDnsSdBackend&) = delete;
    AvahiDnsSdBackend& operator=(const AvahiDnsSdBackend&) = delete;

    std::unique_ptr<DnsSdOperation> browse(
        const QString& type, const QString& domain, BrowseCallback callback) override;
    std::unique_ptr<DnsSdOperation> resolve(const DnsSdService& service, ResolveCallback callback) override;

    class Engine;

private:
    std::shared_ptr<Engine> m_engine;
};

} // namespace orvo
