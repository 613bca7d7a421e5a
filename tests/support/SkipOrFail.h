#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

namespace orvo::test {

// True under CI (the environment variable CI is set): there every test must
// run, so a missing privilege or tool is a failure, not a reason to skip.
inline bool mustRunEveryTest()
{
    return qEnvironmentVariableIsSet("CI");
}

} // namespace orvo::test

// Skips the running test with `message` where this machine cannot run it
// (no root, no namespaces, a tool missing); under CI it fails instead, so a
// CI run can never pass without it. Use it in a test body or SetUp().
#define ORVO_SKIP_OR_FAIL(message)                                                                                     \
    do {                                                                                                               \
        if (::orvo::test::mustRunEveryTest())                                                                          \
            GTEST_FAIL() << message << " (CI is set: this test may not be skipped)";                                   \
        else                                                                                                           \
            GTEST_SKIP() << message;                                                                                   \
    } while (false)
