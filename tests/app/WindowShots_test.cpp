/*
 * Runs the screenshots script as a child process and checks the PNG files it leaves in a temporary
 * folder. The script learns the build folder from the BUILD_DIR environment variable and the
 * output folder from its only argument. Once it has exited with code 0, every expected picture is
 * ticked off a listing of that folder in a light and a dark variant, and its size is checked.
 * Whatever remains in the listing at the end fails the test, so the table and the script must
 * change together.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(WindowShots, TheScriptWritesEveryReviewPictureUnderAVirtualDisplay)
{
    // A missing xvfb-run skips the test on a developer's machine, but fails it wherever CI is set,
    // so the pictures cannot silently go unchecked there.
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
        if (std::getenv("CI"))
            FAIL() << "CI must have xvfb-run (scripts/install-deps)";
        GTEST_SKIP() << "needs xvfb-run";
    }
    QTemporaryDir out;
    QProcess process;
    // Starts from the full system environment, because a set environment replaces the inherited
    // one and the script would otherwise lose PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(ORVO_BUILD_DIR));
    process.setProcessEnvironment(environment);
    // Merged channels put the script's error output into the text printed when the exit code is
    // not 0.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(ORVO_SOURCE_DIR "/scripts/screenshots"), {out.path()});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Gives up after three minutes; a timeout returns false and ends the test here.
    ASSERT_TRUE(process.waitForFinished(180000));
    const QByteArray output = process.readAll();
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString();

    struct Expected {
        const char* name;
        QSize size; // empty: the sheet's or the pane's own size
    };
    const Expected expected[] = {
        {"director", QSize(1320, 820)},
        {"library-overview", QSize(1180, 760)},
        {"library-media", QSize(1180, 760)},
        {"library-resolve", QSize(1180, 760)},
        {"library-activity", QSize(1180, 760)},
        {"connect-sheet", QSize()},
        {"settings", QSize()},
    };
    // Each match is removed from this list, so seven names in two appearances must use up exactly
    // 14 files.
    QStringList written = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const Expected& shot : expected) {
        for (const char* appearance : {"light", "dark"}) {
            const QString name = QStringLiteral("%1-%2.png").arg(QLatin1String(shot.name), QLatin1String(appearance));
            EXPECT_TRUE(written.removeOne(name)) << name.toStdString();
            const QImage image(QDir(out.path()).filePath(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            // A default QSize is -1 by -1 and so not valid; those pictures only need more than
            // 10,000 pixels in area.
            if (shot.size.isValid())
                EXPECT_EQ(image.size(), shot.size) << name.toStdString();
            else
                EXPECT_GT(image.width() * image.height(), 100 * 100) << name.toStdString();
        }
    }
    EXPECT_EQ(written, QStringList());
}

} // namespace
