/*
 * Points HOME and the XDG folders at a throwaway directory, fixes time zone and collation, and
 * runs external programs for tests. Programs started later inherit these variables, so the
 * isolation has to come before them and before code that caches such paths.
 */
#include "support/TestEnvironment.h"

#include "model/Text.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace orvo::test {

namespace {
std::unique_ptr<QTemporaryDir>& homeDir()
{
    // Being static, the folder lasts until the process exits normally, when its destructor deletes
    // it with its contents.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void isolateProcessEnvironment()
{
    auto& dir = homeDir();
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvo-test-home-XXXXXX"));
    const QByteArray home = dir->path().toUtf8();
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").constData(), 1);
    ::setenv("XDG_VIDEOS_DIR", (home + "/Videos").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").constData(), 1);
    QDir().mkpath(dir->path() + QStringLiteral("/run"));
    // Owner-only access is what the XDG rules ask of a runtime folder, and Qt checks for it.
    QFile::setPermissions(
        dir->path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::setenv("TZ", "UTC", 1);
    QStandardPaths::setTestModeEnabled(true);
    text::Collation::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString isolatedHome()
{
    // Null until isolateProcessEnvironment() has run.
    return homeDir() ? homeDir()->path() : QString();
}

int runProgram(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The list must not be empty: its first entry is the program, the rest its arguments.
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << arguments.first().toStdString();
        return -1;
    }
    process.waitForFinished(120000);
    if (output)
        *output = process.readAll();
    // A crash gives -1, the same as a program that could not start.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace orvo::test
