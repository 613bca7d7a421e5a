/*
 * Records each browse and resolve with its callback, which the test then fires by hand. The
 * backend and the operation handed to the caller share the record: destroying the operation clears
 * the running flag, while the record stays for counting. Callbacks run synchronously inside the
 * test's own call and may start or stop requests meanwhile.
 */
#include "support/FakeDnsSdBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvo::test {

namespace {

template <typename Request>
class FakeOperation final : public DnsSdOperation {
public:
    explicit FakeOperation(std::shared_ptr<Request> request) : m_request(std::move(request)) { }
    // Dropping the operation is what stops a request; from then on no report or result is matched
    // to it.
    ~FakeOperation() override { m_request->running = false; }

private:
    std::shared_ptr<Request> m_request;
};

} // namespace

std::unique_ptr<DnsSdOperation> FakeDnsSdBackend::browse(
    const QString& type, const QString& domain, BrowseCallback callback)
{
    auto request = std::make_shared<Browse>(Browse{type, domain, std::move(callback)});
    m_browses.push_back(request);
    return std::make_unique<FakeOperation<Browse>>(request);
}

std::unique_ptr<DnsSdOperation> FakeDnsSdBackend::resolve(const DnsSdService& service, ResolveCallback callback)
{
    auto request = std::make_shared<Resolve>(Resolve{service, std::move(callback)});
    m_resolves.push_back(request);
    return std::make_unique<FakeOperation<Resolve>>(request);
}

int FakeDnsSdBackend::runningBrowseCount() const
{
    return static_cast<int>(
        std::count_if(m_browses.begin(), m_browses.end(), [](const auto& b) { return b->running; }));
}

int FakeDnsSdBackend::resolveCount(const QString& name, const QString& type) const
{
    return static_cast<int>(std::count_if(m_resolves.begin(), m_resolves.end(),
        [&](const auto& r) { return r->service.name == name && r->service.type == type; }));
}

bool FakeDnsSdBackend::isResolving(const QString& name, const QString& type) const
{
    return runningResolve(name, type) != nullptr;
}

void FakeDnsSdBackend::found(const DnsSdService& service)
{
    report(BrowseEvent::found, service);
}

void FakeDnsSdBackend::removed(const DnsSdService& service)
{
    report(BrowseEvent::removed, service);
}

void FakeDnsSdBackend::report(BrowseEvent event, const DnsSdService& service)
{
    // The oldest running browse of the type gets the report, and the others hear nothing; the
    // domain is not compared.
    for (const auto& browse : m_browses) {
        if (browse->running && browse->type == service.type) {
            // A copy keeps the callback alive even if it stops its own browse.
            const std::shared_ptr<Browse> held = browse;
            held->callback(event, service);
            // Leaving at once matters: the callback may have started another browse, and the
            // push_back into m_browses can invalidate this loop's iterators.
            return;
        }
    }
    ADD_FAILURE() << "no running browser for " << service.type.toStdString();
}

std::shared_ptr<FakeDnsSdBackend::Resolve> FakeDnsSdBackend::runningResolve(
    const QString& name, const QString& type) const
{
    // Searched newest first, so when a service is resolved again the result goes to the latest
    // request still running.
    for (auto it = m_resolves.rbegin(); it != m_resolves.rend(); ++it)
        if ((*it)->running && (*it)->service.name == name && (*it)->service.type == type)
            return *it;
    return nullptr;
}

void FakeDnsSdBackend::resolved(const QString& name, const QString& type, const DnsSdResolution& resolution)
{
    const auto request = runningResolve(name, type);
    if (!request) {
        ADD_FAILURE() << "no running resolve for " << name.toStdString();
        return;
    }
    // Delivering does not end the resolve: it counts as running until its operation is destroyed,
    // so a test can deliver several results in a row.
    request->callback(resolution);
}

void FakeDnsSdBackend::resolveFailed(const QString& name, const QString& type)
{
    const auto request = runningResolve(name, type);
    if (!request) {
        ADD_FAILURE() << "no running resolve for " << name.toStdString();
        return;
    }
    // An empty optional is how the callback learns of a failed resolve.
    request->callback(std::nullopt);
}

} // namespace orvo::test
