/*
 * Checks what TemporaryWorkingDirectory leaves on disk while it lives and after its destructor
 * runs, against paths worked out separately through the host path helpers. The tests share one
 * real folder name under C:, so they cannot run in parallel, and a folder left behind by one can
 * disturb the next. Inner scopes end the object's life before the closing checks.
 */
#include "TemporaryWorkingDirectory.h"

#include "testsupport/TempDir.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

// The result of toHostPath is dereferenced unchecked, so the text must be a path it can convert.
QString hostFolder(const std::string& windowsText)
{
    return QString::fromStdString(*zel::os::toHostPath(windowsText));
}

QString workingFolder()
{
    return hostFolder("C:\\.velmora.tmp");
}

QString temporaryFolder()
{
    return hostFolder(zel::os::knownFolder(zel::os::KnownFolder::Temp));
}

} // namespace

TEST(TemporaryWorkingDirectory, IsMadePrivateAtTheDriveRootAndRemovedAtTheEnd)
{
    {
        TemporaryWorkingDirectory directory(".velmora.tmp");
        EXPECT_EQ(directory.path(), workingFolder());
        EXPECT_TRUE(QFileInfo::exists(workingFolder() + "/lock_file"));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFileInfo(workingFolder()).permissions() & others, QFile::Permissions());
        // A file inside makes the folder non-empty, so the last check also proves that removal
        // takes the contents along.
        zel::test::writeFile(workingFolder().toStdString() + "/download.part", "data");
    }
    EXPECT_FALSE(QFileInfo::exists(workingFolder()));
}

TEST(TemporaryWorkingDirectory, AdoptsAFolderLeftByAnEarlierRun)
{
    zel::test::writeFile(workingFolder().toStdString() + "/leftover", "x");
    {
        TemporaryWorkingDirectory directory(".velmora.tmp");
        EXPECT_EQ(directory.path(), workingFolder());
    }
    EXPECT_FALSE(QFileInfo::exists(workingFolder()));
}

TEST(TemporaryWorkingDirectory, IsMadeAgainWhenDeletedWhileInUse)
{
    TemporaryWorkingDirectory directory(".velmora.tmp");
    // Deleted behind the object's back; after the next path() call both the folder and its
    // lock_file must be there again.
    QDir(workingFolder()).removeRecursively();
    EXPECT_EQ(directory.path(), workingFolder());
    EXPECT_TRUE(QFileInfo(workingFolder()).isDir());
    EXPECT_TRUE(QFileInfo::exists(workingFolder() + "/lock_file"));
}

TEST(TemporaryWorkingDirectory, AFolderLockedByAnotherProcessIsSharedAndLeftToIt)
{
    QProcess holder;
    holder.start(QStringLiteral(WORKDIR_HOLDER), QStringList());
    // The holder prints its path only after building its own directory object, so output here
    // means the folder is already taken.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    EXPECT_EQ(QString::fromLocal8Bit(holder.readLine()).trimmed(), workingFolder());
    {
        TemporaryWorkingDirectory directory(".velmora.tmp");
        EXPECT_EQ(directory.path(), workingFolder());
    }
    EXPECT_TRUE(QFileInfo::exists(workingFolder() + "/lock_file"));

    // The line ends the holder's getline; its main then returns and destroys its directory object,
    // after which the folder must be gone.
    holder.write("quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(workingFolder()));
}

TEST(TemporaryWorkingDirectory, ALinkOrAFileAtTheNameIsNeverAdoptedNorRemoved)
{
    zel::test::TempDir elsewhere;
    zel::test::writeFile(elsewhere.file("precious"), "keep");
    const QString target = QString::fromStdString(elsewhere.path());
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"link to a folder", [&] { QFile::link(target, workingFolder()); }},
        {"plain file", [] { zel::test::writeFile(workingFolder().toStdString(), "file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        {
            TemporaryWorkingDirectory directory(".velmora.tmp");
            EXPECT_EQ(directory.path(), temporaryFolder());
        }
        // After falling back to the shared temporary folder, the destructor must leave it
        // standing.
        EXPECT_TRUE(QFileInfo::exists(temporaryFolder()));
        EXPECT_TRUE(QFileInfo::exists(target + "/precious"));
        EXPECT_FALSE(QFileInfo::exists(target + "/lock_file"));
        // Frees the name for the next case; for a link this removes the link itself, not the
        // folder it points to.
        QFile::remove(workingFolder());
    }
}
