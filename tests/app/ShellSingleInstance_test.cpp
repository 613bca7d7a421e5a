/*
 * Runs the built desktop program from a shell script inside fresh namespaces and judges it from
 * outside, by its exit codes, its error output and the files in a temporary home folder. Script
 * and test move in lockstep: the script prints a line for each stage and then blocks on `read`,
 * while the test takes the line with `nextLine`, checks the files and writes "go" to release the
 * next stage. A check placed after the wrong "go" would look at the wrong process. Lock, identity
 * and library files are read through `contents`, which makes a missing file look like an empty
 * one.
 */
#include "ShellTestSupport.h"

#include "app/LibraryLock.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

QByteArray contents(const QString& path)
{
    // A file that cannot be opened gives an empty array, so a poll on it simply finds no match yet
    // and tries again.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The script's next line on standard output.
QByteArray nextLine(QProcess& process)
{
    // Ends on a whole line, on the script's end or after 30 seconds. A script that has ended
    // yields what is left of its output, perhaps nothing, and a timeout yields an empty array; the
    // callers' comparisons then fail instead of hanging.
    const bool arrived = waitUntil(
        [&] {
            process.waitForReadyRead(10);
            return process.canReadLine() || process.state() != QProcess::Running;
        },
        30s);
    return arrived ? process.readLine().trimmed() : QByteArray();
}

// Three starts of the real program on one home folder, in network and
// process namespaces of their own (with their own /proc, so that pids in the
// lock mean what they say): the first runs, a second beside it is refused,
// and after the first is killed a third takes its lock over. A line on the
// script's input moves it on.
TEST(ShellSingleInstance, ASecondStartIsRefusedAndAKilledOnesLockIsTakenOver)
{
    ORVO_REQUIRE_NAMESPACES();
    const QString app = builtProgram(QStringLiteral("bin/orvo-desktop"));
    ASSERT_TRUE(QFileInfo(app).isExecutable()) << app.toStdString();

    QTemporaryDir home;
    // `programEnvironment` names each XDG folder after its variable, so the program's data home is
    // the folder literally called XDG_DATA_HOME.
    const QString support = home.filePath(QStringLiteral("XDG_DATA_HOME/Orvo"));
    ASSERT_TRUE(QDir().mkpath(support));
    // Kept as bytes, so that the later comparisons also notice a library rewritten with the same
    // meaning.
    const QByteArray library = ORVOLibrary{{project(QStringLiteral("p1"), QStringLiteral("Harbour"))}}.encode();
    {
        // The scope closes the file, and so flushes it, before a program can read it.
        QFile file(support + QStringLiteral("/library.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(library);
    }
    const QString lockPath = support + QLatin1Char('/') + LibraryLock::fileName;
    const QString identityPath = support + QStringLiteral("/collector-id.txt");

    // `$1` is the program and `$2` the home folder. The second start runs in the foreground, so
    // `$?` is its own exit code. `wait $first` reaps the killed process; until then its pid would
    // linger as a zombie and still seem to exist to the third start.
    const QString script = QStringLiteral("ip link set lo up || exit 90\n"
                                          "\"$1\" 2>\"$2/first.err\" &\n"
                                          "first=$!\n"
                                          "echo \"first $first\"\n"
                                          "read line\n"
                                          "\"$1\" 2>\"$2/second.err\"\n"
                                          "echo \"second $?\"\n"
                                          "kill -0 $first && echo alive\n"
                                          "read line\n"
                                          "kill -KILL $first\n"
                                          "wait $first\n"
                                          "\"$1\" 2>\"$2/third.err\" &\n"
                                          "third=$!\n"
                                          "echo \"third $third\"\n"
                                          "read line\n"
                                          "kill -TERM $third\n"
                                          "wait $third\n"
                                          "echo \"ended $?\"\n");
    QProcess process;
    QProcessEnvironment environment = programEnvironment(home.path());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvo.app.debug=true"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // `--fork` is needed because only a child of unshare enters the new pid namespace. With
    // `--kill-child`, an assertion that leaves the test early takes the shell and the programs
    // down along with unshare. The "sh" after the script is its `$0`.
    process.start(QStringLiteral("unshare"),
        {QStringLiteral("--net"), QStringLiteral("--pid"), QStringLiteral("--mount-proc"), QStringLiteral("--fork"),
            QStringLiteral("--kill-child"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
            app, home.path()});
    ASSERT_TRUE(process.waitForStarted(5000));
    const auto errors
        = [&](const char* name) { return contents(home.filePath(QString::fromLatin1(name))).toStdString(); };

    const QByteArray first = nextLine(process);
    ASSERT_TRUE(first.startsWith("first ")) << first.toStdString();
    // Up once its store has made the collector identity, under the lock.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(identityPath); }, 30s)) << errors("first.err");
    // `mid(6)` drops "first ", so "first 7" leaves "7", which must be the lock's first line.
    // "third " has six characters too.
    ASSERT_EQ(contents(lockPath).split('\n').value(0), first.mid(6));
    const QByteArray identity = contents(identityPath);

    process.write("go\n");
    const QByteArray second = nextLine(process);
    EXPECT_TRUE(second.startsWith("second ") && second != "second 0") << second.toStdString();
    const QByteArray secondErrors = contents(home.filePath(QStringLiteral("second.err")));
    EXPECT_TRUE(secondErrors.contains(LibraryLock::alreadyRunningText.toUtf8())) << secondErrors.toStdString();
    // Printed only if `kill -0` still finds the first process: the refused start left it running.
    EXPECT_EQ(nextLine(process), "alive");
    EXPECT_EQ(contents(lockPath).split('\n').value(0), first.mid(6));
    EXPECT_EQ(contents(support + QStringLiteral("/library.json")), library);
    EXPECT_EQ(contents(identityPath), identity);
    // The exact list shows that the refused start left no extra visible file behind.
    EXPECT_EQ(QDir(support).entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("collector-id.txt"), QStringLiteral("library.json"), LibraryLock::fileName}));

    process.write("go\n");
    const QByteArray third = nextLine(process);
    ASSERT_TRUE(third.startsWith("third ")) << third.toStdString();
    // Polled because the script prints the pid as soon as it has started the third program, while
    // the lock may still hold the killed one's.
    EXPECT_TRUE(waitUntil([&] { return contents(lockPath).split('\n').value(0) == third.mid(6); }, 30s))
        << errors("third.err");
    // Told to quit only once it is up, with its window open.
    EXPECT_TRUE(waitUntil(
        [&] {
            return contents(home.filePath(QStringLiteral("third.err"))).contains("Opened a window of \"director\"");
        },
        30s))
        << errors("third.err");
    EXPECT_FALSE(
        contents(home.filePath(QStringLiteral("third.err"))).contains(LibraryLock::alreadyRunningText.toUtf8()));

    process.write("go\n");
    // Death by the signal itself would read "ended 143" (128 + 15), so 0 means that the program
    // handled SIGTERM and quit in order.
    EXPECT_EQ(nextLine(process), "ended 0") << errors("third.err");
    ASSERT_TRUE(process.waitForFinished(10000));
    // A quit lets the lock go with the process.
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_EQ(contents(support + QStringLiteral("/library.json")), library);
}

} // namespace
