#pragma once

#include "transfer/DnsSdBackend.h"

#include <memory>
#include <vector>

namespace orvo::test {

// A DNS-SD backend that the test drives by hand: it records every browse and
// resolve that discovery starts, and the test delivers browser reports and
// resolutions to the ones still running.
class FakeDnsSdBackend final : public DnsSdBackend {
public:
    struct Browse {
        QString type;
        QString domain;
        BrowseCallback callback;
        bool running = true;
    };
    struct Resolve {
        DnsSdService service;
        ResolveCallback callback;
        bool running = true;
    };

    std::unique_ptr<DnsSdOperation> browse(
        const QString& type, const QString& domain, BrowseCallback callback) override;
    std::unique_ptr<DnsSdOperation> resolve(const DnsSdService& service, ResolveCallback callback) override;

    // Every browse and resolve ever started, oldest first.
    const std::vector<std::shared_ptr<Browse>>& browses() const { return m_browses; }
    const std::vector<std::shared_ptr<Resolve>>& resolves() const { return m_resolves; }

    int runningBrowseCount() const;
    // Resolves ever started for the service of `name` and `type` / still running.
    int resolveCount(const QString& name, const QString& type) const;
    bool isResolving(const QString& name, const QString& type) const;

    // A running browser of the service's type reports it found or removed;
    // fails the test when there is none.
    void found(const DnsSdService& service);
    void removed(const DnsSdService& service);
    // The running resolve of the service delivers a result; fails the test
    // when there is none.
    void resolved(const QString& name, const QString& type, const DnsSdResolution& resolution);
    void resolveFailed(const QString& name, const QString& type);

private:
    void report(BrowseEvent event, const DnsSdService& service);
    std::shared_ptr<Resolve> runningResolve(const QString& name, const QString& type) const;

    std::vector<std::shared_ptr<Browse>> m_browses;
    std::vector<std::shared_ptr<Resolve>> m_resolves;
};

} // namespace orvo::test
