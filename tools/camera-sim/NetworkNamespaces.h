#pragma once

#include "live/UniqueFd.h"

#include <QString>
#include <QStringList>

namespace orvo::sim {

// Network namespaces made for one test or benchmark run, each deleted by its
// name with this object. Names carry the process id, so runs at the same
// time never share one. Needs root and the ip program (iproute2).
class NetworkNamespaces {
public:
    NetworkNamespaces() = default;
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Why this process cannot make namespaces (not root, no ip), or empty.
    static QString unavailableReason();

    // A new namespace named prefix-<pid>-<n>, with its loopback up; its name,
    // or empty with the reason in *problem.
    QString add(const QString& prefix, QString* problem = nullptr);
    // Runs ip with these arguments; on failure false, with the command and
    // its output in *problem.
    bool ip(const QStringList& arguments, QString* problem = nullptr);

    // While one lives, the calling thread is inside the namespace: sockets it
    // creates (and threads it starts) belong there for their whole life.
    class Entered {
    public:
        explicit Entered(const QString& name);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

        explicit operator bool() const { return m_entered; }
        // Returns the thread to the namespace it was in; false when that
        // fails. The destructor does it otherwise.
        bool leave();

    private:
        UniqueFd m_original;
        bool m_entered = false;
    };

private:
    QStringList m_names;
};

} // namespace orvo::sim
