/*
 * Builds stores on a temporary folder with a fixed clock, and reads, writes and copies the files
 * they work on, reporting a failed open or write to the running test.
 */
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace orvo::test {

QDateTime pinnedTime()
{
    // StoreFolders::unreadableLibraryFile spells this instant as 20260314-092653, so the two have
    // to change together.
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
}

StoreFolders::StoreFolders()
{
    EXPECT_TRUE(m_root.isValid());
}

AppStoreServices StoreFolders::pinnedServices()
{
    AppStoreServices services;
    services.clock = Clock::fixed(pinnedTime());
    services.revealFile = [](const QString&) { ADD_FAILURE() << "unexpected reveal"; };
    return services;
}

std::unique_ptr<AppStore> StoreFolders::makeStore(AppStoreServices services) const
{
    return std::make_unique<AppStore>(storage(), recordings(), std::move(services));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion returns only from this function, so placeFixture would still return its
    // target path after a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(ORVO_FIXTURES_DIR) + QLatin1Char('/') + name;
}

QString placeFixture(const QString& name, const QString& folder)
{
    const QString target = folder + QLatin1Char('/') + name;
    writeFile(target, readFile(fixturePath(name)));
    return target;
}

QStringList keysInWrittenOrder(const QByteArray& document)
{
    QStringList keys;
    // Takes quoted words that a colon follows: {"a": {"b": "c"}} gives a and b. Repeated keys stay
    // repeated.
    static const QRegularExpression key(QStringLiteral("\"([A-Za-z0-9_]+)\"\\s*:"));
    for (auto it = key.globalMatch(QString::fromUtf8(document)); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

} // namespace orvo::test
