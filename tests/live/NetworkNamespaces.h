#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvo::test {

// Network namespaces made for one test and deleted with this object. Names
// carry the process id, so tests running at once never share one.
class NetworkNamespaces {
public:
    NetworkNamespaces() = default;
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Why this process cannot make namespaces (not root, no `ip`), if so.
    static std::optional<QString> unavailableReason();

    // A new namespace named prefix-<pid> with its loopback up; its name.
    QString add(const QString& prefix);
    // Runs `ip` with these arguments; false (and a test failure) when it fails.
    bool ip(const QStringList& arguments);

private:
    QStringList m_names;
};

// Puts the calling thread into a namespace and back on destruction. Sockets
// and threads made meanwhile stay in that namespace.
class EnteredNamespace {
public:
    explicit EnteredNamespace(const QString& name);
    ~EnteredNamespace();
    EnteredNamespace(const EnteredNamespace&) = delete;
    EnteredNamespace& operator=(const EnteredNamespace&) = delete;

    bool ok() const { return m_entered; }

private:
    int m_original = -1;
    bool m_entered = false;
};

} // namespace orvo::test

// Skips the test with the reason where namespaces are not available, and
// fails it instead when the environment variable CI is set.
#define ORVO_REQUIRE_NETWORK_NAMESPACES()                                                                              \
    do {                                                                                                               \
        if (const auto why = ::orvo::test::NetworkNamespaces::unavailableReason()) {                                   \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "network namespaces are required in CI: " << why->toStdString();                             \
            GTEST_SKIP() << "skipped: " << why->toStdString();                                                         \
        }                                                                                                              \
    } while (false)
