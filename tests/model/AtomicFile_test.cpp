/*
 * Tests replacing a file's content by way of a temporary file. Success must keep permissions and
 * symbolic links, and failure must leave the old content readable. Each test works in its own
 * temporary folder and lists all of it, so a stray file would be noticed.
 */
#include "support/Printing.h"

#include "model/AtomicFile.h"
#include "model/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvo;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Returns void because the ASSERT macros can be used only in functions that do.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Drops the file type and keeps the permission bits, so the result compares directly with a
    // value such as 0640.
    return status.st_mode & 07777;
}

QStringList entries(const QString& folder)
{
    // Hidden includes names that begin with a dot, and System includes broken links, so leftovers
    // of either kind are listed too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(AtomicFile, ReplacesKeepingPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.json"));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    writeRaw(real, "old");
    // 0640 differs from the 0644 a new file gets below, so kept permissions can be told from
    // default ones.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    atomic::replaceFile(link, "new content");

    EXPECT_EQ(readAll(real), QByteArray("new content"));
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(modeOf(real), mode_t(0640));
    // The temporary name follows the link's target: the file is prepared beside real.json, not as
    // link.json.tmp.
    EXPECT_EQ(atomic::temporaryPath(link), real + QStringLiteral(".tmp"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"link.json", "real.json"}));

    // A new file gets the usual permissions.
    const QString fresh = dir.filePath(QStringLiteral("fresh.json"));
    // The mask is set so that the result does not depend on the environment: 0666 without the bits
    // of 022 is 0644. It belongs to the whole process and is therefore put back.
    const mode_t mask = ::umask(022);
    atomic::replaceFile(fresh, "x");
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), mode_t(0644));
}

TEST(AtomicFile, FailuresLeaveTheOldFileAndNoTemporaryOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.json"));
    writeRaw(path, "old");
    // A folder under the temporary name can be neither used nor removed.
    ASSERT_TRUE(QDir().mkpath(atomic::temporaryPath(path) + QStringLiteral("/inside")));
    try {
        atomic::replaceFile(path, "new");
        ADD_FAILURE() << "the replacement did not fail";
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(
            error.description().startsWith(QStringLiteral("Could not write \"") + path + QStringLiteral("\": ")))
            << error.what();
    }
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_FALSE(atomic::removeLeftover(path)) << "a folder is never removed";
    EXPECT_TRUE(QFileInfo::exists(atomic::temporaryPath(path) + QStringLiteral("/inside")));

    // A file where the folder should be.
    writeRaw(dir.filePath(QStringLiteral("notadir")), "x");
    EXPECT_THROW(atomic::replaceFile(dir.filePath(QStringLiteral("notadir/doc.json")), "new"), FileSystemError);
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.json"))));
    EXPECT_THROW(atomic::replaceFile(dir.filePath(QStringLiteral("folder.json")), "new"), FileSystemError);
    // doc.json.tmp is the folder this test made itself; the failed calls added nothing.
    EXPECT_EQ(entries(dir.path()), (QStringList{"doc.json", "doc.json.tmp", "folder.json", "notadir"}));
}
