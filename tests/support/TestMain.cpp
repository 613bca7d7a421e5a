#include "support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    orvo::test::isolateProcessEnvironment();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A QApplication, so that widget tests and event-loop tests share one main.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
