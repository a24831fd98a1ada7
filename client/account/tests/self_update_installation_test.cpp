/*
 * Checks how RealSelfUpdateInstallation hands over to the updater: it copies the folder "Upshift"
 * to a private temporary folder, starts the copy with the installer's details and asks the client
 * to quit. The fixture builds a fresh program folder and installer, and make() creates the object
 * and records its signals as lines. The first hand-over launches a real process, which writes what
 * it was given to a record file; elsewhere an injected starter and volume function decide the
 * outcome. Log messages are caught as well, since the reason of some failures appears only there.
 */
#include <gtest/gtest.h>

#include "RealSelfUpdateInstallation.h"
#include "SelfUpdateFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace zel::cloud::client;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The program folder's volume with so many bytes free.
StorageInformation::Volume programVolume(qint64 free)
{
    StorageInformation::Volume volume;
    volume.device = volume.rootPath = "p";
    volume.displayName = "Program";
    volume.bytesAvailable = free;
    volume.valid = true;
    return volume;
}

// The message handler is a plain function and cannot capture anything, so it shares this list with
// the tests through a static.
QStringList& logLines()
{
    static QStringList lines;
    return lines;
}

void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logLines() << message;
}

QString systemRoot()
{
    return QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT"));
}

// Reads lines of a key, a blank and a value. Only the first blank separates, so "arg2 /a b/c"
// gives the value "/a b/c". Lines without a key are skipped, and a file that cannot be opened
// gives an empty map.
QMap<QString, QString> readRecord(const QString& path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int blank = line.indexOf(' ');
        if (blank > 0)
            values.insert(QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1)));
    }
    return values;
}

// A program folder with the stand-in updater in its folder "Upshift", an installer file, and the
// file the stand-in writes its record to.
class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "client_account_tests";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
        qInstallMessageHandler(keepLogLine);
        // Debug output of this category is switched on so that it reaches the handler above.
        QLoggingCategory::setFilterRules(QStringLiteral("SelfUpdate.debug=true"));
        logLines().clear();
        programFolder = QDir(systemRoot()).filePath("program");
        // Each row of a table starts on a machine without the earlier row's files.
        QDir(programFolder).removeRecursively();
        QDir(selfUpdateTemporaryFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programFolder + "/Upshift/lib"));
        // QFile::copy() does not overwrite, so this depends on the program folder having been
        // removed above.
        ASSERT_TRUE(QFile::copy(UPSHIFT_STANDIN, programFolder + "/Upshift/Upshift"));
        putFile(programFolder + "/Upshift/lib/data.bin", 100);
        installer = QDir(systemRoot()).filePath("Orvane_1_9_2_Setup");
        putFile(installer, 1000);
        record = QDir(systemRoot()).filePath("upshift-record");
        // The started process inherits the environment and learns from it where to write its
        // record.
        qputenv("ORVANE_UPSHIFT_RECORD", record.toLocal8Bit());
    }
    void TearDown() override
    {
        // The object under test goes before the application that its connections use as context.
        // The application must go too, since a second SetUp() creates another and only one may
        // exist at a time.
        installation.reset();
        application.reset();
        qunsetenv("ORVANE_UPSHIFT_RECORD");
    }

    static void putFile(const QString& path, qint64 size)
    {
        QFile file(path);
        // A failed ASSERT leaves only this helper; the test is marked as failed, but the caller
        // carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: a large installer costs nothing
    }

    // An empty starter means that a real process is launched. Tests that must not launch one pass
    // their own function, whose result says whether the start worked.
    void make(RealSelfUpdateInstallation::ProcessStarter starter = {}, VolumeOf volumeOf = RealStorageInformation::volumeOf)
    {
        installation = std::make_unique<RealSelfUpdateInstallation>(programFolder, std::move(starter), std::move(volumeOf));
        events.clear();
        QObject::connect(installation.get(), &SelfUpdateInstallation::statusChanged, application.get(),
            [this](SelfUpdateInstallation::Status status) { events << QString("status %1").arg(int(status)); });
        QObject::connect(installation.get(), &SelfUpdateInstallation::started, application.get(), [this] { events << "started"; });
        QObject::connect(installation.get(), &SelfUpdateInstallation::failed, application.get(),
            [this](const QString& text) { events << "failed " + text; });
        QObject::connect(installation.get(), &SelfUpdateInstallation::quit, application.get(), [this] { events << "quit"; });
    }

    std::unique_ptr<QCoreApplication> application;
    QString programFolder, installer, record;
    std::unique_ptr<RealSelfUpdateInstallation> installation;
    QStringList events;
};

} // namespace

TEST_F(HandOver, TheCopyInThePrivateFolderIsStartedWithTheFourArgumentsAndTheClientQuits)
{
    make();
    const QString copy = installation->copyFolder();
    ASSERT_FALSE(copy.isEmpty());
    // What an earlier attempt left: a file at the copy's place is removed first, and a link in a
    // leftover folder goes without its target.
    QFile::remove(record);
    putFile(copy, 10);
    installation->install(installer, "1.9.2.0");
    EXPECT_EQ(events, (QStringList{"status 1", "started", "quit"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 10000));
    const auto values = readRecord(record);
    // Canonical paths are compared, because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(values.value("exe"), QFileInfo(copy + "/Upshift").canonicalFilePath());
    EXPECT_TRUE(values.value("exe").startsWith(QFileInfo(selfUpdateTemporaryFolder()).canonicalFilePath() + "/"));
    // The count leaves out the program's own name: process id, installer, program folder and
    // version.
    EXPECT_EQ(values.value("argc"), "4");
    EXPECT_EQ(values.value("arg1"), QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(values.value("alive"), "1");
    EXPECT_EQ(values.value("arg2"), installer);
    EXPECT_EQ(values.value("arg3"), QDir(programFolder).absolutePath());
    EXPECT_EQ(values.value("arg4"), "1.9.2.0");
    EXPECT_TRUE(QFileInfo::exists(copy + "/lib/data.bin"));
    // In Qt's permission bits the last two hex digits belong to group and others. 0x7700 gives 0
    // and passes; 0x7750 would give 0x0050 and fail.
    EXPECT_EQ(QFileInfo(QFileInfo(copy).path()).permissions() & 0x0077, 0) << "the folder is the owner's alone";
    EXPECT_FALSE(QFileInfo::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("Upshift")));

    // A second hand-over after a failure copies afresh over the earlier copy; a planted link there
    // is removed, never followed.
    const QString target = QDir(systemRoot()).filePath("keep-me");
    putFile(target, 5);
    ASSERT_TRUE(QFile::link(target, copy + "/planted"));
    QFile::remove(record);
    // A new object is needed, since one that has handed over ignores further install() calls. Its
    // starter reports failure, so no process runs.
    make([](const QString&, const QStringList&) { return false; });
    installation->install(installer, "1.9.2.0");
    // "started" means that the hand-over has begun, not that the process runs: it comes before the
    // launch that fails here.
    EXPECT_EQ(events, (QStringList{"status 1", "started", "status 2", "failed "}));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo(copy + "/planted").isSymLink());
}

TEST_F(HandOver, FailuresKeepTheClientRunningAndARetryCopiesAfresh)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool starterWorks;
        qint64 installerSize;
        qint64 free;
        QString shown;
        const char* logged;
    };
    // The numbers belong to the last row: a 200 MB installer needs 300 MB and finds 290. A MB is
    // 1024 * 1024 bytes here, and a no-break space stands before each unit.
    const QString shortfall = "Not enough space on volume Program, 300\u00a0MB needed, but only 290\u00a0MB available.";
    const Case cases[] = {
        {"no helper beside the program", [&] { QDir(programFolder + "/Upshift").removeRecursively(); }, true, 1000,
            1000 * MiB, "", "Could not copy the self-update helper tool"},
        {"a link inside the helper", [&] { QFile::link(installer, programFolder + "/Upshift/lib/link"); }, true, 1000,
            1000 * MiB, "", "Could not copy the self-update helper tool"},
        {"the helper does not start", [] {}, false, 1000, 1000 * MiB, "", "Could not start the self-update helper tool"},
        {"too little room", [] {}, true, 200 * MiB, 290 * MiB, shortfall, "insufficient disk space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows run inside one test, so the fixture is renewed by hand. It has to happen before
        // arrange(), which damages the fresh files.
        TearDown();
        SetUp();
        c.arrange();
        putFile(installer, c.installerSize);
        int starts = 0;
        // The comma operator counts the call and then returns the row's answer.
        make([&](const QString&, const QStringList&) { return ++starts, c.starterWorks; },
            [&](const QString&) { return programVolume(c.free); });
        installation->install(installer, "1.9.2.0");
        EXPECT_EQ(events, (QStringList{"status 1", "started", "status 2", "failed " + c.shown}));
        EXPECT_EQ(installation->status(), SelfUpdateInstallation::Failed);
        EXPECT_EQ(installation->errorMessage(), c.shown);
        // Where the starter would work, the failure must come earlier, so it may not be called at
        // all; otherwise exactly one call is expected.
        EXPECT_EQ(starts, c.starterWorks ? 0 : 1);
        // The log names the reason even where the text for the user is empty.
        EXPECT_EQ(logLines().filter(c.logged).size(), 1) << logLines().join("\n").toStdString();
    }

    // 300 MB free is enough for a 200 MB installer; a retry runs the hand-over again.
    TearDown();
    SetUp();
    putFile(installer, 200 * MiB);
    // The starter captures this by reference, so setting it to true later makes the same object's
    // next attempt succeed.
    bool works = false;
    qint64 free = 300 * MiB;
    QStringList programs;
    make([&](const QString& program, const QStringList&) { return programs << program, works; },
        [&](const QString&) { return programVolume(free); });
    installation->install(installer, "1.9.2.0");
    EXPECT_EQ(events.last(), "failed ");
    // Removed from the copy so that its return proves that retry() copies again instead of using
    // what is there.
    QFile::remove(installation->copyFolder() + "/lib/data.bin");
    works = true;
    installation->retry();
    // The failed attempt left four entries, "status 1", "started", "status 2" and "failed ", so
    // the retry's begin at index 4.
    EXPECT_EQ(events.mid(4), (QStringList{"status 1", "started", "quit"}));
    EXPECT_TRUE(QFileInfo::exists(installation->copyFolder() + "/lib/data.bin"));
    EXPECT_EQ(programs, (QStringList{installation->copyFolder() + "/Upshift", installation->copyFolder() + "/Upshift"}));
    // Running: neither install nor retry starts another.
    installation->retry();
    installation->install(installer, "1.9.2.0");
    EXPECT_EQ(programs.size(), 2);
}

TEST_F(HandOver, AnInstallerThatCannotBeReadFailsAtOnce)
{
    make();
    installation->install(QDir(systemRoot()).filePath("missing"), "1.9.2.0");
    // The installer is checked before anything else: there is no "status 1" or "started", and the
    // copy's folder is not created.
    EXPECT_EQ(events, (QStringList{"status 2", "failed "}));
    EXPECT_FALSE(QFileInfo::exists(installation->copyFolder()));
}
