#include "ShellTestSupport.h"

#include "app/LibraryLock.h"
#include "store/AppStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

using State = LibraryLock::State;

// The application name that the real program gives itself, which is not
// this test executable's file name.
class ProgramName {
public:
    ProgramName() : m_saved(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(QStringLiteral("orvo-desktop"));
    }
    ~ProgramName() { QCoreApplication::setApplicationName(m_saved); }

private:
    QString m_saved;
};

QString executableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// A pid that no process has any more: a child that has ended and been
// reaped.
qint64 endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A lock file as a process that did not let it go leaves it, written
// `age` ago.
void leaveLock(const QString& folder, qint64 pid, const QString& program, std::chrono::hours age)
{
    const QString path = folder + QLatin1Char('/') + LibraryLock::fileName;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    file.close();
    const QDateTime written = QDateTime::currentDateTime().addSecs(-std::chrono::seconds(age).count());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
}

TEST(LibraryLock, ASecondLockOnTheSameFolderIsRefusedUntilTheFirstGoes)
{
    const ProgramName programName;
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("support/Orvo"));
    {
        const LibraryLock first(folder);
        ASSERT_EQ(first.state(), State::held);
        EXPECT_TRUE(QFileInfo::exists(first.path()));
        EXPECT_EQ(LibraryLock(folder).state(), State::heldByAnother);
        // Another folder is another library.
        EXPECT_EQ(LibraryLock(home.filePath(QStringLiteral("other"))).state(), State::held);
        EXPECT_EQ(first.state(), State::held);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + LibraryLock::fileName));
    EXPECT_EQ(LibraryLock(folder).state(), State::held);
}

TEST(LibraryLock, ALockLeftBehindIsTakenOverOnlyWhenItsProcessIsGone)
{
    const ProgramName programName;
    const struct {
        const char* name;
        qint64 pid;
        QString program;
        std::chrono::hours age;
        State expected;
    } cases[] = {
        {"killed Orvo", endedPid(), executableName(), 0h, State::held},
        {"killed Orvo long ago", endedPid(), executableName(), 72h, State::held},
        // Its pid now belongs to a program that is not Orvo.
        {"reused pid", qint64(::getppid()), executableName() + QStringLiteral("-not"), 0h, State::held},
        // A running Orvo, however long it has held the lock.
        {"running Orvo", qint64(::getpid()), executableName(), 0h, State::heldByAnother},
        {"Orvo running for days", qint64(::getpid()), executableName(), 72h, State::heldByAnother},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        leaveLock(folder.path(), c.pid, c.program, c.age);
        const LibraryLock lock(folder.path());
        EXPECT_EQ(lock.state(), c.expected);
        if (c.expected == State::held) {
            QFile file(lock.path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        }
    }
}

TEST(LibraryLock, AFolderThatCannotHoldTheLockLetsTheStartGoOn)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(LibraryLock(blocker.fileName() + QStringLiteral("/Orvo")).state(), State::unavailable);
}

} // namespace
