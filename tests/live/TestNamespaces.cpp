/*
 * Wraps the simulator's namespace calls so that a failure is recorded in the running test while
 * the caller still gets the result back.
 */
#include "TestNamespaces.h"

#include <gtest/gtest.h>

namespace orvo::test {

QString TestNamespaces::add(const QString& prefix)
{
    QString problem;
    const QString name = m_namespaces.add(prefix, &problem);
    if (name.isEmpty())
        ADD_FAILURE() << problem.toStdString();
    return name;
}

bool TestNamespaces::ip(const QStringList& arguments)
{
    QString problem;
    const bool ran = m_namespaces.ip(arguments, &problem);
    if (!ran)
        ADD_FAILURE() << problem.toStdString();
    return ran;
}

EnteredNamespace::EnteredNamespace(const QString& name) : m_entered(name)
{
    // A constructor cannot end the test, so this only records the failure; the test has to check
    // ok() before relying on the namespace.
    if (!m_entered)
        ADD_FAILURE() << "could not enter the network namespace " << name.toStdString();
}

EnteredNamespace::~EnteredNamespace()
{
    if (!m_entered.leave())
        ADD_FAILURE() << "could not return to the original network namespace";
}

} // namespace orvo::test
