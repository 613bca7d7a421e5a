#pragma once

#include "NetworkNamespaces.h"

#include <QString>
#include <QStringList>

namespace orvo::test {

// The simulator's network namespaces, reporting every failure as a test
// failure with the ip command's output.
class TestNamespaces {
public:
    // A new namespace named prefix-<pid>-<n> with its loopback up; its name,
    // or empty (and a test failure).
    QString add(const QString& prefix);
    // Runs ip with these arguments; false (and a test failure) when it fails.
    bool ip(const QStringList& arguments);

private:
    sim::NetworkNamespaces m_namespaces;
};

// Puts the calling thread into a namespace and back on destruction; a test
// failure when either step fails. Sockets and threads made meanwhile stay in
// that namespace.
class EnteredNamespace {
public:
    explicit EnteredNamespace(const QString& name);
    ~EnteredNamespace();
    EnteredNamespace(const EnteredNamespace&) = delete;
    EnteredNamespace& operator=(const EnteredNamespace&) = delete;

    bool ok() const { return bool(m_entered); }

private:
    sim::NetworkNamespaces::Entered m_entered;
};

} // namespace orvo::test

// Skips the test with `reason` when that is not empty, and fails it instead
// when the environment variable CI is set: CI runs as root and must run every
// namespace test.
#define ORVO_SKIP_WITHOUT_NETWORK_NAMESPACES(reason)                                                                   \
    do {                                                                                                               \
        if (const QString why = (reason); !why.isEmpty()) {                                                            \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "network namespaces are required in CI: " << why.toStdString();                              \
            GTEST_SKIP() << "skipped: " << why.toStdString();                                                          \
        }                                                                                                              \
    } while (false)

// Skips (or in CI fails) the test where this process cannot make namespaces.
#define ORVO_REQUIRE_NETWORK_NAMESPACES()                                                                              \
    ORVO_SKIP_WITHOUT_NETWORK_NAMESPACES(::orvo::sim::NetworkNamespaces::unavailableReason())
