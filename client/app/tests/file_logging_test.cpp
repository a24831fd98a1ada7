/*
 * Checks file logging from two sides. The FileLogging tests mostly run a separate probe program
 * with chosen environment variables and then read the files and the output it left, which covers
 * setup, line format and a fatal end. The FileLogger tests drive a logger object inside the test
 * process, where threads, rotation and switching off can be controlled. There a test opens the
 * logger, logs, calls drain() and then reads the file back. The exact line counts need folders
 * without logs from an earlier run, because a restart appends.
 */
#include "logging/FileLoggerImpl.h"
#include "logging/FileLogging.h"
#include "AccountLoggingCategories.h"
#include "BaseLoggingCategories.h"
#include "CatalogueLoggingCategories.h"
#include "DeploymentLoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zel::cloud::client;

namespace {

// A file that can't be opened gives an empty list, so "nothing was logged" shows as size 0. The
// text after the last newline is an empty piece and is dropped: "a\nb\n" gives two lines, not
// three.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct ProbeRun {
    QString out;
    QString err;
};

// Runs the probe program, which sets up logging as the client's main does and logs four lines.
ProbeRun runProbe(const QMap<QString, QString>& set, const QStringList& arguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variables may be set on the machine that runs the tests, so they are cleared before
    // those of the case are added. A variable set to an empty value is still passed on as set.
    environment.remove("ZEL_CLIENT_DISABLE_FILE_LOGGING");
    environment.remove("ZEL_CLIENT_LOG_FILE_LOCATION");
    for (auto it = set.begin(); it != set.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(LOG_PROBE), arguments);
    EXPECT_TRUE(probe.waitForFinished(30000));
    // The two sides have to agree: without arguments the probe must exit normally with 0, and with
    // an argument such as "fatal" it must not.
    EXPECT_EQ(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, arguments.isEmpty());
    return {QString::fromLocal8Bit(probe.readAllStandardOutput()), QString::fromLocal8Bit(probe.readAllStandardError())};
}

// Calls the logger's message handler directly instead of installing it for the process, so a
// test's file holds just the lines it logs itself.
class FileLogger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message pattern is a setting of the whole process, so it is set before a test logs
        // its first line.
        qSetMessagePattern(QString::fromLatin1(logMessagePattern));
        folder = QDir::homePath() + "/logs";
        // open() does not create a missing folder, as OpenFailsForAMissingFolder shows, so the
        // fixture makes it.
        QDir().mkpath(folder);
    }

    void log(const QString& text) { logger.handleMessage(QtDebugMsg, QMessageLogContext(), text); }

    QString folder;
    FileLoggerImpl logger;
};

} // namespace

TEST(FileLogging, LinesFollowThePatternWithOneLetterPerLevel)
{
    const QString folder = QDir::homePath() + "/probe-logs";
    runProbe({{"ZEL_CLIENT_LOG_FILE_LOCATION", folder}});
    const QStringList lines = readLines(folder + "/Orvane_1.log");
    // Informational lines carry a blank where the others have their letter. The optional space in
    // the expression below accepts one blank or two before the bracket, so "12:00:00.123 ] 7 probe
    // info" matches.
    const char* const expected[] = {"D] \\d+ probe debug", " ] \\d+ probe info", "W] \\d+ probe warning",
        "C] \\d+ probe critical"};
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    for (int i = 0; i < 4; ++i) {
        const QRegularExpression line(QStringLiteral("^\\[\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} ?") + expected[i] + '$');
        EXPECT_TRUE(line.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
}

TEST(FileLogging, EnvironmentDecidesWhetherAndWhereToLog)
{
    enum Where {
        DefaultFolder,
        NamedFolder,
        Nowhere
    };
    struct Case {
        const char* name;
        QMap<QString, QString> environment;
        Where where;
        const char* expectedOut;
        const char* expectedErr;
    };
    const QString named = QDir::homePath() + "/a/b/c";
    const Case cases[] = {
        {"default folder", {}, DefaultFolder, "", ""},
        {"new nested folder", {{"ZEL_CLIENT_LOG_FILE_LOCATION", named}}, NamedFolder, "", ""},
        {"disabled with an empty value", {{"ZEL_CLIENT_DISABLE_FILE_LOGGING", ""}}, Nowhere,
            "Logging has been disabled with the ZEL_CLIENT_DISABLE_FILE_LOGGING env variable\n", ""},
        {"empty folder name", {{"ZEL_CLIENT_LOG_FILE_LOCATION", ""}}, Nowhere, "", "Unable to create log file directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default folder is removed before each run, so finding it afterwards proves that this
        // run created it.
        QDir(defaultLogFolder()).removeRecursively();
        const ProbeRun run = runProbe(c.environment);
        EXPECT_EQ(run.out, c.expectedOut);
        // Only the start of the error output is compared, so the probe may write more after it,
        // while the standard output has to match as a whole.
        EXPECT_TRUE(run.err.startsWith(c.expectedErr)) << run.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(defaultLogFolder()), c.where == DefaultFolder);
        // A case that logs nowhere looks in the default folder, where the missing file reads as 0
        // lines.
        const QString file = (c.where == NamedFolder ? named : defaultLogFolder()) + "/Orvane_1.log";
        EXPECT_EQ(readLines(file).size(), c.where == Nowhere ? 0 : 4);
    }
}

TEST(FileLogging, AFatalMessageIsWrittenBeforeTheProcessEnds)
{
    const QString folder = QDir::homePath() + "/probe-logs";
    runProbe({{"ZEL_CLIENT_LOG_FILE_LOCATION", folder}}, {"fatal"});
    const QStringList lines = readLines(folder + "/Orvane_1.log");
    // The four ordinary lines come first and the fatal one is the fifth, at index 4. runProbe()
    // has already checked that the process did not end normally.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[[^\\]]+ F\\] \\d+ probe fatal$")).match(lines[4]).hasMatch())
        << lines[4].toStdString();
}

TEST(FileLogging, ARestartAppendsToTheCurrentFile)
{
    const QString folder = QDir::homePath() + "/probe-logs";
    runProbe({{"ZEL_CLIENT_LOG_FILE_LOCATION", folder}});
    runProbe({{"ZEL_CLIENT_LOG_FILE_LOCATION", folder}});
    // Two runs of four lines make 8 in the same file, and the missing second file shows that a
    // start does not rotate.
    EXPECT_EQ(readLines(folder + "/Orvane_1.log").size(), 8);
    EXPECT_FALSE(QFileInfo::exists(folder + "/Orvane_2.log"));
}

TEST(FileLogging, CategoriesCarryTheirNames)
{
    // Logging filter rules select categories by these names, so a renamed category would slip past
    // rules written for the old name.
    const std::pair<const QLoggingCategory& (*)(), const char*> categories[] = {
        {logAccountCreation, "AccountCreation"},
        {logChangelog, "Changelog"},
        {logDownloadCheck, "download.check"},
        {logDownloadMetadataRetrieval, "download.metadata_retrieval"},
        {logInstallation, "installation"},
        {logInstalledProducts, "InstalledProducts"},
        {logLogin, "Login"},
        {logPloomLogIn, "PloomLogIn"},
        {logOwnedProductsCheck, "OwnedProductsCheck"},
        {logOwnedProductsRetrieval, "OwnedProductsRetrieval"},
        {logProductDownload, "ProductDownload"},
        {logProductInfoDownload, "ProductInfoDownload"},
        {logProductResourcesProcessing, "ProductResourcesProcessing"},
        {logProductsModel, "ProductsModel"},
        {logRelocation, "Relocation"},
        {logRpcRequestHandler, "RpcRequestHandler"},
        {logSelfUpdate, "SelfUpdate"},
        {logVolumeMonitor, "VolumeMonitor"},
    };
    for (const auto& [category, name] : categories) {
        EXPECT_STREQ(category().categoryName(), name);
        EXPECT_TRUE(category().isDebugEnabled()) << name;
    }
}

TEST_F(FileLogger, OpenFailsForAMissingFolder)
{
    EXPECT_FALSE(logger.open(folder + "/missing", "Orvane", 0xA00000));
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
}

TEST_F(FileLogger, SwitchingOffLeavesAGapAndNothingElseMissing)
{
    ASSERT_TRUE(logger.open(folder, "Orvane", 0xA00000));
    log("before");
    logger.setEnabled(false);
    log("while off");
    logger.setEnabled(true);
    log("after");
    // Lines may still be waiting in the logger, so drain() has to come before the file is read.
    logger.drain();
    const QStringList lines = readLines(folder + "/Orvane_1.log");
    // The line logged while off is dropped, not kept back until logging is on again.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" before"));
    EXPECT_TRUE(lines[1].endsWith(" after"));
}

TEST_F(FileLogger, RotatesUnderEightThreadsWithoutLosingOrMixingLines)
{
    // Rotation is expected at half the budget: 0xA00000 is 10485760 bytes, half of it 5242880. The
    // 8 * 4200 = 33600 lines cross that once if they average more than 156 bytes, and would cross
    // it a second time at about 312. With one rotation, the two files together still hold every
    // line. Whoever changes the padding or the counts has to stay between these limits.
    constexpr quint32 budget = 0xA00000;
    constexpr int threads = 8;
    constexpr int linesPerThread = 4200;
    ASSERT_TRUE(logger.open(folder, "Orvane", budget));
    const QString padding(120, QLatin1Char('x'));
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing its own copy while the thread
        // runs.
        writers.emplace_back([&, t] {
            for (int n = 0; n < linesPerThread; ++n)
                log(QStringLiteral("t%1 n%2 %3").arg(t).arg(n).arg(padding));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    logger.drain();

    const qint64 previousSize = QFileInfo(folder + "/Orvane_2.log").size();
    EXPECT_GE(previousSize, budget / 2);
    // The file is changed as soon as a line takes it past the half, so it overshoots by less than
    // one of these lines, which are far shorter than 512 bytes.
    EXPECT_LT(previousSize, budget / 2 + 512);
    // The second file holds the older lines and has to come first, or the order check below would
    // fail.
    const QStringList lines = readLines(folder + "/Orvane_2.log") + readLines(folder + "/Orvane_1.log");
    ASSERT_EQ(lines.size(), threads * linesPerThread);
    // The expression is anchored at both ends, so a line that was cut or mixed with another one
    // does not match, while the count above catches lost lines.
    const QRegularExpression whole(QStringLiteral("^\\[[^\\]]+ D\\] \\d+ t(\\d) n(\\d+) x{120}$"));
    std::vector<int> next(threads, 0);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        // Lines of one thread reach the file in the order they were logged.
        ASSERT_EQ(match.captured(2).toInt(), next[t]++) << line.toStdString();
    }
}

TEST_F(FileLogger, LinesOfSeveralThreadsKeepTheOrderInWhichTheyWereLogged)
{
    ASSERT_TRUE(logger.open(folder, "Orvane", 0xA00000));
    // One after the other from changing threads, some of them ending before anything is written.
    for (int n = 0; n < 30; ++n) {
        if (n % 3 == 0)
            log(QStringLiteral("line %1").arg(n));
        else
            std::thread([&, n] { log(QStringLiteral("line %1").arg(n)); }).join();
    }
    logger.drain();
    const QStringList lines = readLines(folder + "/Orvane_1.log");
    ASSERT_EQ(lines.size(), 30);
    for (int n = 0; n < 30; ++n)
        EXPECT_TRUE(lines[n].endsWith(QStringLiteral(" line %1").arg(n))) << lines[n].toStdString();
}

TEST_F(FileLogger, ALineLongerThanTheBuffersArrivesWhole)
{
    // Each ü takes two bytes in UTF-8, so the line is 400000 bytes long. That stays below half the
    // budget, so no rotation happens and the three lines end up in one file. The short lines
    // around it show that its neighbours keep their place.
    const QString huge = QStringLiteral("ü").repeated(200000);
    const std::pair<const char*, LogLineFormatter> formatters[] = {
        {"Qt", &formatWithMessagePattern}, {"Client", &formatClientLogLine}};
    for (const auto& [name, formatter] : formatters) {
        SCOPED_TRACE(name);
        FileLoggerImpl own;
        own.setLineFormatter(formatter);
        // The formatter's name is also the file's name, so each round writes and reads a file of
        // its own.
        ASSERT_TRUE(own.open(folder, name, 0xA00000));
        for (const QString& text : {QStringLiteral("short before"), huge, QStringLiteral("short after")})
            own.handleMessage(QtDebugMsg, QMessageLogContext(), text);
        own.drain();
        const QStringList lines = readLines(folder + "/" + name + "_1.log");
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].endsWith(" short before"));
        EXPECT_TRUE(lines[1].endsWith(" " + huge));
        EXPECT_TRUE(lines[2].endsWith(" short after"));
    }
}
