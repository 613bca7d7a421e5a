#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace orvo::test {

// The bytes of a fixture file of this folder.
inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(ORVO_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace orvo::test
