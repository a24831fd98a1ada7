#include "FacadeFixture.h"

#include "AlternativeDownloadScheduler.h"
#include "Aria2wDownload.h"
#include "ProductDownloadConnector.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "CatalogueFakes.h"
#include "devservice/FileServer.h"

#include <gp/Library.h>
#include <oslayer/HostPath.h>
#include <testsupport/CommandOutput.h>
#include <testsupport/Sha256.h>
#include <testsupport/TempDir.h>
#include <testsupport/WaitUntil.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace facadetest;
using client::Aria2wDownload;

namespace {

const char* const fullProduct = "/grainfield/Grainfield_2_1_0_14.meta4";
const char* const fullProductFile = "Grainfield_2_1_0_14.zip";

std::string sha256Of(const std::string& bytes)
{
    return zel::test::sha256Hex(bytes);
}

std::string metalinkOf(const std::string& name, const std::string& hash, const std::vector<std::string>& urls,
    std::uint64_t size)
{
    std::string text = "<?xml version=\"1.0\"?><metalink xmlns=\"urn:ietf:params:xml:ns:metalink\"><file name=\"" + name
        + "\"><size>" + std::to_string(size) + "</size>";
    if (!hash.empty())
        text += "<hash type=\"sha-256\">" + hash + "</hash>";
    for (const std::string& url : urls)
        text += "<url priority=\"1\">" + url + "</url>";
    return text + "</file></metalink>";
}

// The children of this process (every thread's), from /proc.
std::vector<int> childProcesses()
{
    std::vector<int> children;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream in(zel::test::readFile("/proc/self/task/" + task.toStdString() + "/children"));
        for (int pid = 0; in >> pid;)
            children.push_back(pid);
    }
    return children;
}

// The children of a process, from /proc.
std::vector<int> childrenOf(int pid)
{
    std::vector<int> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream in(zel::test::readFile((tasks + "/" + task + "/children").toStdString()));
        for (int child = 0; in >> child;)
            children.push_back(child);
    }
    return children;
}

// A process that has ended (a zombie no one reaps counts as ended).
bool hasEnded(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const std::size_t after = text.rfind(')');
    return after == std::string::npos || text.compare(after + 2, 1, "Z") == 0;
}

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(37);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// The downloader as a child process (download_child), with its lines on stdout.
class DownloadChild {
public:
    explicit DownloadChild(const std::vector<std::string>& arguments)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::vector<char*> argv{const_cast<char*>(DOWNLOAD_CHILD)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, DOWNLOAD_CHILD, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        m_out = ::fdopen(pipe[0], "r");
    }
    ~DownloadChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        if (m_out)
            std::fclose(m_out);
    }
    int pid() const { return m_pid; }
    // The next line; false at the end of the output.
    bool readLine(std::string& line)
    {
        char buffer[4096];
        if (!m_out || !std::fgets(buffer, sizeof buffer, m_out))
            return false;
        line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return true;
    }
    // The wait status.
    int wait()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_pid = 0;
        return status;
    }

private:
    pid_t m_pid = 0;
    FILE* m_out = nullptr;
};

} // namespace

// Real aria2c against the development service's file server, through the real facade signed in
// with the demo account.
class Aria2Downloads : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        ASSERT_TRUE(ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion));
        signIn();
        target = QString::fromStdString(*zel::os::toHostPath("C:\\Downloads"));
        QDir().mkpath(target);
        served = zel::test::readFile(service->filesFolder() + "/grainfield/Grainfield_2_1_0_14.zip");
        // The sample made at build time from the stand-in setup program.
        ASSERT_EQ(served.substr(0, 2), "PK");
    }
    void TearDown() override
    {
        if (ZEL::GP::isInitialized())
            ZEL::GP::terminate();
        FacadeFixture::TearDown();
    }

    std::shared_ptr<Aria2wDownload> make(const std::string& metalink, const QString& name = fullProductFile)
    {
        auto download = std::make_shared<Aria2wDownload>(
            *api, easyPal, zel::commons::DownloadID(7),
            [metalink] { return QUrl(QString::fromStdString(metalink)); }, QStringLiteral("C:\\Downloads"), name);
        download->setRetryWait(std::chrono::milliseconds(20));
        download->setProgramRetryWait(0);
        return download;
    }

    // Runs a download, noting its progress and problems.
    Aria2wDownload::Outcome run(Aria2wDownload& download)
    {
        Aria2wDownload::Listener listener;
        listener.progress = [this](const Aria2wDownload::Progress& p) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(p);
        };
        listener.problem = [this] { ++problems; };
        return download.run(listener);
    }

    // Runs `action` on a thread of its own once the first bytes have been reported (or after 5 s).
    std::thread onceBytesArrive(std::function<void()> action)
    {
        return std::thread([this, action] {
            for (int i = 0; i < 500; ++i) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!progress.empty() && progress.back().done > 0)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            action();
        });
    }

    QString finalFile() const { return target + QLatin1Char('/') + fullProductFile; }
    QString partialFolder() const { return target + QStringLiteral("/.partial/") + QString::fromStdString(sha256Of(served)); }
    bool nothingWritten() const { return QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); }

    cataloguetest::FakeEasyPAL easyPal;
    QString target;
    std::string served;
    std::mutex mutex;
    std::vector<Aria2wDownload::Progress> progress;
    std::atomic<int> problems{0};
};

TEST_F(Aria2Downloads, AWholeFileGetsItsNameAndIsNotFetchedAgain)
{
    // A body lost once is taken up again by aria2c itself, from where it broke off.
    service->files().dropAfter(300000);
    const Aria2wDownload::Outcome outcome = run(*make(fullProduct));
    ASSERT_EQ(outcome.result, Aria2wDownload::Result::Completed) << outcome.error.logText.toStdString();
    EXPECT_EQ(outcome.path, QStringLiteral("C:\\Downloads\\Grainfield_2_1_0_14.zip"));
    EXPECT_EQ(outcome.sha256.toStdString(), sha256Of(served));
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
    EXPECT_FALSE(QFileInfo::exists(partialFolder()));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/.partial/") + outcome.sha256 + QStringLiteral(".meta4")));
    const auto log = service->files().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rangeStart, std::optional<std::uint64_t>(300000));

    // Already there and whole: complete without a request to the file server.
    const std::size_t requests = service->files().requests().size();
    EXPECT_EQ(run(*make(fullProduct)).result, Aria2wDownload::Result::Completed);
    EXPECT_EQ(service->files().requests().size(), requests);
}

// Every one of these fails before aria2c starts, and nothing is written.
TEST_F(Aria2Downloads, BadDescriptionsFailBeforeAnythingIsWritten)
{
    const std::string hash = sha256Of(served);
    const std::string url = service->files().urlOf("grainfield/Grainfield_2_1_0_14.zip");
    // The same file twice under two names.
    const std::string twoFiles = metalinkOf("a.zip", hash, {url}, served.size());
    struct Case {
        const char* name;
        std::string document; // served at "/bad.meta4"; empty: no such metalink
        QString text;
        QString program;
    };
    const Case cases[] = {
        {"a name that is a path", metalinkOf("../../x", hash, {url}, served.size()), "The download description is not valid.", {}},
        {"no hash", metalinkOf(fullProductFile, "", {url}, served.size()), "The download description is not valid.", {}},
        {"two files", twoFiles.substr(0, twoFiles.size() - std::string("</metalink>").size()) + twoFiles.substr(twoFiles.find("<file")),
            "The download description is not valid.", {}},
        {"a source naming no file", metalinkOf(fullProductFile, hash, {"http://example.com"}, served.size()),
            "The download has no usable source.", {}},
        {"too big for the volume", metalinkOf(fullProductFile, hash, {url}, 1ull << 60),
            QStringLiteral("Not enough space on volume "), {}},
        {"only an ftp source", metalinkOf(fullProductFile, hash, {"ftp://127.0.0.1/x.zip"}, served.size()),
            "The download has no usable source.", {}},
        {"not a metalink", "<html/>", "The download description is not valid.", {}},
        {"metalink not found", "", "", {}},
        {"aria2c missing", metalinkOf(fullProductFile, hash, {url}, served.size()), "The download program aria2c was not found.",
            QStringLiteral("/nonexistent/aria2c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->files().clearRequests();
        const std::string path = std::string("/bad/") + std::to_string(&c - cases) + ".meta4";
        if (!c.document.empty())
            service->setMetalink(path, c.document);
        auto download = make(path);
        if (!c.program.isEmpty())
            download->setProgram(c.program);
        const Aria2wDownload::Outcome outcome = run(*download);
        EXPECT_EQ(outcome.result, Aria2wDownload::Result::Failed);
        if (c.document.empty()) {
            EXPECT_FALSE(outcome.error.text.isEmpty()); // the facade's text
        } else {
            EXPECT_TRUE(outcome.error.text.startsWith(c.text)) << outcome.error.text.toStdString();
            if (c.text.startsWith(QLatin1String("Not enough space"))) {
                EXPECT_TRUE(outcome.error.text.contains(QString::fromUtf8(", 1\u00a0EB needed, but only ")))
                    << outcome.error.text.toStdString();
            }
        }
        EXPECT_TRUE(service->files().requests().empty());
        if (c.program.isEmpty()) {
            EXPECT_TRUE(nothingWritten()) << QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(finalFile()));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    }
}

// What the server does decides the ending: the user's text, and whether the bytes are kept.
TEST_F(Aria2Downloads, ServerEndingsGiveTheirTexts)
{
    struct Case {
        const char* name;
        std::function<void(zel::devservice::FileServer&)> arrange;
        QString text;
        bool partialKept;
        int problems;
    };
    const Case cases[] = {
        {"not found", [](auto& s) { s.forceStatus(404); }, "The file is not available on the server.", false, 0},
        {"not authorised", [](auto& s) { s.forceStatus(401); }, "The file is not available on the server.", false, 0},
        {"server error", [](auto& s) { s.forceStatus(500); }, "The download failed (aria2c error 22).", true, 3},
        {"service unavailable", [](auto& s) { s.forceStatus(503); }, "The download failed (aria2c error 29).", true, 3},
        {"a corrupted byte", [](auto& s) { s.corruptByteAt(4097); }, "The downloaded file is damaged (checksum mismatch).", false, 0},
        {"dropped on every try", [](auto& s) { s.dropAfter(1000, true); }, "The download failed (aria2c error 1).", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::devservice::FileServer& files = service->files();
        files.forceStatus(0);
        files.corruptByteAt(std::nullopt);
        files.dropAfter(std::nullopt);
        c.arrange(files);
        problems = 0;
        const Aria2wDownload::Outcome outcome = run(*make(fullProduct));
        EXPECT_EQ(outcome.result, Aria2wDownload::Result::Failed);
        EXPECT_EQ(outcome.error.text, c.text);
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(QFileInfo::exists(partialFolder()), c.partialKept);
        EXPECT_FALSE(QFileInfo::exists(finalFile()));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    }
}

TEST_F(Aria2Downloads, APausedDownloadGoesOnFromWhereItStoppedAndACancelDeletesItsData)
{
    zel::devservice::FileServer& files = service->files();
    files.setRateLimit(400 * 1024);
    auto first = make(fullProduct);
    std::thread pauser = onceBytesArrive([&] { first->pause(); });
    const Aria2wDownload::Outcome paused = run(*first);
    pauser.join();
    ASSERT_EQ(paused.result, Aria2wDownload::Result::Paused);
    const qint64 kept = QFileInfo(partialFolder() + QLatin1Char('/') + fullProductFile).size();
    EXPECT_TRUE(QFileInfo::exists(partialFolder() + QLatin1Char('/') + fullProductFile + QStringLiteral(".aria2")));
    EXPECT_FALSE(QFileInfo::exists(finalFile()));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(progress.empty());
        for (std::size_t i = 1; i < progress.size(); ++i)
            EXPECT_GE(progress[i].done, progress[i - 1].done);
        EXPECT_EQ(progress.back().total, served.size());
    }

    files.setRateLimit(0);
    files.clearRequests();
    const Aria2wDownload::Outcome resumed = run(*make(fullProduct));
    ASSERT_EQ(resumed.result, Aria2wDownload::Result::Completed);
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
    const auto log = files.requests();
    ASSERT_FALSE(log.empty());
    ASSERT_TRUE(log.front().rangeStart.has_value());
    // From the last whole piece aria2c saved, never from the start and never past what it had.
    EXPECT_GT(*log.front().rangeStart, 0u);
    EXPECT_LE(*log.front().rangeStart, std::uint64_t(kept));

    // A cancel deletes what the download had.
    QFile::remove(finalFile());
    files.setRateLimit(400 * 1024);
    auto third = make(fullProduct);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        third->cancel();
    });
    const Aria2wDownload::Outcome cancelled = run(*third);
    canceller.join();
    EXPECT_EQ(cancelled.result, Aria2wDownload::Result::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(partialFolder()));
    EXPECT_FALSE(QFileInfo::exists(finalFile()));
}

// A server that no longer honours ranges after a pause: the partial data is dropped and the file
// comes again from the start.
TEST_F(Aria2Downloads, AServerThatCannotResumeGetsOneNewRunFromTheStart)
{
    zel::devservice::FileServer& files = service->files();
    files.setRateLimit(400 * 1024);
    auto first = make(fullProduct);
    std::thread pauser = onceBytesArrive([&] { first->pause(); });
    ASSERT_EQ(run(*first).result, Aria2wDownload::Result::Paused);
    pauser.join();

    files.setRateLimit(0);
    files.refuseRanges(true);
    files.clearRequests();
    const Aria2wDownload::Outcome outcome = run(*make(fullProduct));
    ASSERT_EQ(outcome.result, Aria2wDownload::Result::Completed) << outcome.error.logText.toStdString();
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
    const auto log = files.requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_FALSE(log.back().rangeStart.has_value() && *log.back().rangeStart > 0);
}

TEST_F(Aria2Downloads, Aria2cKilledByAnotherHandIsAFailureThatKeepsTheBytes)
{
    service->files().setRateLimit(400 * 1024);
    auto download = make(fullProduct);
    std::thread killer = onceBytesArrive([] {
        for (const int pid : childProcesses())
            ::kill(pid, SIGKILL);
    });
    const Aria2wDownload::Outcome outcome = run(*download);
    killer.join();
    EXPECT_EQ(outcome.result, Aria2wDownload::Result::Failed);
    EXPECT_EQ(outcome.error.text, QStringLiteral("The download program ended unexpectedly."));
    EXPECT_TRUE(QFileInfo::exists(partialFolder() + QLatin1Char('/') + fullProductFile));
    EXPECT_FALSE(QFileInfo::exists(finalFile()));
}

// The volume is fuller than our check can tell (aria2c allocates whole pages, and our metalink
// took one): aria2c finds no room and ends with 9, which fails the download with the shortfall
// sentence. The volume is an 8 MiB tmpfs on the download folder, in a mount namespace of the
// downloader's own.
TEST_F(Aria2Downloads, Aria2cFindingTheVolumeFullFailsWithTheShortfall)
{
    if (std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this kernel refuses unprivileged user namespaces, so no private tmpfs can be mounted";
    const std::string bytes = randomBytes(8 * 1024 * 1024 - 100);
    zel::test::writeFile(service->filesFolder() + "/tight.bin", bytes);
    service->setMetalink("/tight.meta4", metalinkOf("tight.bin", sha256Of(bytes), {service->files().urlOf("tight.bin")}, bytes.size()));
    const std::string command = "unshare --user --map-root-user --mount sh -c "
                                "'mount -t tmpfs -o size=8m tmpfs \"$1\" && shift && exec \"$@\"' sh '"
        + target.toStdString() + "' '" DOWNLOAD_CHILD "' once "
        + std::to_string(service->port()) + " '" + service->notificationUrl() + "' /tight.meta4 tight.bin";
    std::istringstream out(zel::test::commandOutput(command));
    std::map<std::string, std::string> said;
    for (std::string line; std::getline(out, line);)
        said[line.substr(0, line.find(' '))] = line.substr(std::min(line.size(), line.find(' ') + 1));
    EXPECT_EQ(said["outcome"], "failed");
    EXPECT_EQ(said["log"], "The download failed (aria2c error 9).");
    EXPECT_EQ(said["text"].rfind("Not enough space on volume C:\\Downloads\\, 8\u00a0MB needed, but only ", 0), 0u) << said["text"];
    EXPECT_EQ(said["partial"], "1"); // what it had is kept for a run with room
    EXPECT_EQ(said["final"], "0");
}

// The downloader killed with SIGKILL partway, then a new one on the same system root. aria2c
// outlives its reader (it ignores the closed pipe) until --stop-with-process sees the downloader
// gone, saving its control file each second and at its end; the new run goes on from that file,
// so the file arrives whole and no more than a second's worth of what the killed downloader had
// comes again.
TEST_F(Aria2Downloads, ADownloaderKilledPartwayLosesAtMostASecond)
{
    const std::uint64_t rate = 256 * 1024;
    service->files().setRateLimit(rate);
    const std::string working = *zel::os::toHostPath("C:\\Working");
    QDir().mkpath(QString::fromStdString(working));
    const std::vector<std::string> arguments{"schedule", std::to_string(service->port()), service->notificationUrl(),
        fullProduct, fullProductFile, working};
    int aria2c = 0;
    std::uint64_t reported = 0; // the last readout the killed downloader gave
    {
        DownloadChild first(arguments);
        ASSERT_GT(first.pid(), 0);
        for (std::string line; reported < rate && first.readLine(line);) {
            std::istringstream words(line);
            std::string word;
            words >> word >> reported;
            ASSERT_EQ(word, "progress") << line;
        }
        const std::vector<int> children = childrenOf(first.pid());
        ASSERT_EQ(children.size(), 1u);
        aria2c = children[0];
        ::kill(first.pid(), SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(first.wait()));
    }
    ASSERT_GE(reported, rate);
    ASSERT_TRUE(zel::test::waitUntil([&] { return hasEnded(aria2c); }, std::chrono::seconds(10))) << "aria2c outlived its downloader by more than 10 s";
    EXPECT_TRUE(QFileInfo::exists(partialFolder() + QLatin1Char('/') + fullProductFile + QStringLiteral(".aria2")));
    EXPECT_FALSE(QFileInfo::exists(finalFile()));

    service->files().setRateLimit(0);
    service->files().clearRequests();
    DownloadChild second(arguments);
    std::string last;
    for (std::string line; second.readLine(line);)
        last = line;
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(last, "completed " + sha256Of(served));
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
    const auto log = service->files().requests();
    ASSERT_EQ(log.size(), 1u);
    const std::uint64_t resumedAt = log[0].rangeStart.value_or(0);
    EXPECT_GE(resumedAt + rate, reported);
    EXPECT_LT(resumedAt, served.size());
}

TEST(Aria2Readout, ProgressLines)
{
    struct Case {
        const char* line;
        bool isProgress;
        quint64 done, total, rate;
    };
    const Case cases[] = {
        {"[#2089b0 524288B/1048576B(50%) CN:1 DL:262144B ETA:2s]", true, 524288, 1048576, 262144},
        {"[#2089b0 1040384B/1048576B(99%) CN:1 DL:262144B]", true, 1040384, 1048576, 262144}, // no ETA near the end
        {"[#2089b0 0B/0B CN:1 DL:0B]", true, 0, 0, 0},
        {" *** Download Progress Summary as of Sun Dec 27 20:00:00 2026 ***", false, 0, 0, 0},
        {"[ERROR] CUID#7 - Download aborted.", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = Aria2wDownload::parseProgressLine(QString::fromLatin1(c.line));
        ASSERT_EQ(parsed.has_value(), c.isProgress);
        if (parsed) {
            EXPECT_EQ(parsed->done, c.done);
            EXPECT_EQ(parsed->total, c.total);
            EXPECT_EQ(parsed->bytesPerSecond, c.rate);
        }
    }
    EXPECT_EQ(Aria2wDownload::withoutQueries(QStringLiteral("URI=https://h.example/f.zip?token=abc next http://x/y#frag")),
        QStringLiteral("URI=https://h.example/f.zip next http://x/y"));
    EXPECT_EQ(Aria2wDownload::withoutQueries(QStringLiteral("proxy http://user:secret@127.0.0.1:3128/ refused")),
        QStringLiteral("proxy http://127.0.0.1:3128/ refused"));
}

// The scheduler with real downloads: its signals as text, in the order they came.
class Scheduling : public Aria2Downloads {
protected:
    void SetUp() override
    {
        Aria2Downloads::SetUp();
        easyPal.addDownload(full, fullProduct, fullProductFile);
        easyPal.addDownload(update, "/grainfield/Grainfield_2_1_1_Update.meta4", "Grainfield_2_1_1_Update.exe");
        scheduler = std::make_unique<client::AlternativeDownloadScheduler>(
            QString::fromStdString(workingFolder.path()),
            [this](const zel::commons::DownloadID& id, std::function<QUrl()> source, const QString& folder, const QString& name) {
                auto download = std::make_shared<Aria2wDownload>(*api, easyPal, id, std::move(source), folder, name);
                download->setRetryWait(std::chrono::milliseconds(20));
                download->setProgramRetryWait(0);
                download->setWorkingFolder(QString::fromStdString(workingFolder.path()));
                return download;
            },
            *configuration, easyPal, reinstallation);
        using S = client::DownloadScheduler;
        const auto note = [this](const char* what, const zel::commons::DownloadID& id) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::string(what) + " " + (id == full ? "full" : id == update ? "update"
                                                                                           : "other"));
            changed.notify_all();
        };
        using ID = const zel::commons::DownloadID&;
        QObject::connect(scheduler.get(), &S::enqueued, [=](ID id) { note("enqueued", id); });
        QObject::connect(scheduler.get(), &S::started, [=](ID id) { note("started", id); });
        QObject::connect(scheduler.get(), &S::completed, [=](ID id, const QString&, bool) { note("completed", id); });
        QObject::connect(scheduler.get(), &S::failed, [=](ID id, const client::Error&, bool) { note("failed", id); });
        QObject::connect(scheduler.get(), &S::paused, [=](ID id) { note("paused", id); });
        QObject::connect(scheduler.get(), &S::cancelled, [=](ID id) { note("cancelled", id); });
        QObject::connect(scheduler.get(), &S::progress, [this](ID, quint64 done, quint64, quint64) {
            std::lock_guard<std::mutex> lock(mutex);
            progressed = std::max(progressed, done);
            changed.notify_all();
        });
        QObject::connect(scheduler.get(), &S::invalidDownloadLocation, [=] { note("invalid location", {}); });
        scheduler->setDownloadLocation(QUrl::fromLocalFile(target));
    }
    void TearDown() override
    {
        scheduler.reset();
        Aria2Downloads::TearDown();
    }
    // Waits (bounded) until the event arrived.
    bool waitFor(const std::string& event)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20),
            [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    bool waitForProgress()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return progressed > 0; });
    }
    // The events but the enqueues (`enqueued: true`: only those): an enqueue's signal comes from
    // the caller's thread, before or after the start of a download queued earlier.
    std::vector<std::string> seen(bool enqueued = false)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> picked;
        for (const std::string& event : events) {
            if ((event.rfind("enqueued ", 0) == 0) == enqueued)
                picked.push_back(event);
        }
        return picked;
    }

    const zel::commons::DownloadID full{1}, update{2};
    zel::test::TempDir workingFolder;
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation{downloads};
    std::unique_ptr<client::AlternativeDownloadScheduler> scheduler;
    std::condition_variable changed;
    std::vector<std::string> events;
    quint64 progressed = 0;
};

TEST_F(Scheduling, DownloadsRunOneAtATimeInTheOrderTheyCame)
{
    EXPECT_EQ(easyPal.downloadDir(), "C:\\Downloads");
    scheduler->enqueue(full);
    scheduler->enqueue(update);
    scheduler->enqueue(full); // already queued or running: nothing
    ASSERT_TRUE(waitFor("completed update"));
    EXPECT_EQ(seen(), (std::vector<std::string>{"started full", "completed full", "started update", "completed update"}));
    EXPECT_EQ(seen(true), (std::vector<std::string>{"enqueued full", "enqueued update"}));
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Grainfield_2_1_1_Update.exe")));
    EXPECT_FALSE(scheduler->isDownloadRunning());
}

TEST_F(Scheduling, PauseAndCancelTakeQueuedDownloadsOutAndStopTheRunningOne)
{
    service->files().setRateLimit(400 * 1024);
    scheduler->enqueue(full);
    scheduler->enqueue(update);
    ASSERT_TRUE(waitForProgress());
    EXPECT_TRUE(scheduler->isDownloadRunning());
    scheduler->pause(update);
    ASSERT_TRUE(waitFor("paused update"));
    scheduler->cancel(full);
    ASSERT_TRUE(waitFor("cancelled full"));
    EXPECT_FALSE(QFileInfo::exists(partialFolder()));
    EXPECT_FALSE(QFileInfo::exists(finalFile()));
    EXPECT_EQ(seen(), (std::vector<std::string>{"started full", "paused update", "cancelled full"}));

    // Paused while running: the bytes stay, and the next enqueue goes on with them.
    service->files().setRateLimit(400 * 1024);
    scheduler->enqueue(full);
    ASSERT_TRUE(waitFor("started full"));
    {
        std::lock_guard<std::mutex> lock(mutex);
        progressed = 0;
    }
    ASSERT_TRUE(waitForProgress());
    scheduler->pause(full);
    ASSERT_TRUE(waitFor("paused full"));
    EXPECT_TRUE(QFileInfo::exists(partialFolder() + QLatin1Char('/') + fullProductFile + QStringLiteral(".aria2")));
    service->files().setRateLimit(0);
    scheduler->enqueue(full);
    ASSERT_TRUE(waitFor("completed full"));
    EXPECT_EQ(zel::test::readFile(finalFile().toStdString()), served);
}

TEST_F(Scheduling, AFolderThatCannotHoldDownloadsIsRefused)
{
    const std::string before = easyPal.downloadDir();
    // Below a file: no folder can be there.
    zel::test::writeFile((target + QStringLiteral("/a-file")).toStdString(), "x");
    scheduler->setDownloadLocation(QUrl::fromLocalFile(target + QStringLiteral("/a-file/downloads")));
    ASSERT_TRUE(waitFor("invalid location other"));
    EXPECT_EQ(easyPal.downloadDir(), before);
    EXPECT_FALSE(scheduler->checkLocation(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_TRUE(scheduler->checkLocation(QUrl::fromLocalFile(target)));

    // A folder not there yet is made, as the system's downloads folder always is there.
    scheduler->setDownloadLocation(QUrl::fromLocalFile(target + QStringLiteral("/new")));
    EXPECT_EQ(easyPal.downloadDir(), "C:\\Downloads\\new");

    // A download the engine cannot name fails at once.
    scheduler->enqueue(zel::commons::DownloadID(99));
    ASSERT_TRUE(waitFor("failed other"));
}

// The records follow the scheduler: the readout's numbers, then the installer's path and digest,
// or the failure's text.
TEST_F(Scheduling, TheRecordsFollowTheDownloads)
{
    client::ProductDownloadsModel downloads;
    client::ProductDownloadConnector connector(downloads, *scheduler);
    for (const zel::commons::DownloadID& id : {full, update}) {
        client::ProductDownload record;
        record.downloadId = id;
        record.type = client::ProductDownload::FullProduct;
        downloads.setDownload(record);
    }
    std::vector<quint64> reported, recorded;
    QObject::connect(scheduler.get(), &client::DownloadScheduler::progress,
        [&](const zel::commons::DownloadID&, quint64 done, quint64, quint64) {
            std::lock_guard<std::mutex> lock(mutex);
            reported.push_back(done);
        });
    QObject::connect(&downloads, &client::ProductDownloadsModel::productDownloadsChanged, [&] {
        const auto record = downloads.download(full);
        if (record->state == client::ProductDownload::Active && record->bytesTotal > 0
            && (recorded.empty() || recorded.back() != record->bytesDone))
            recorded.push_back(record->bytesDone);
    });

    service->files().setRateLimit(600 * 1024);
    scheduler->enqueue(full);
    QTRY_VERIFY_WITH_TIMEOUT(downloads.download(full)->state == client::ProductDownload::Complete, 20000);
    const auto done = downloads.download(full);
    EXPECT_EQ(done->installerPath, QStringLiteral("C:\\Downloads\\Grainfield_2_1_0_14.zip"));
    EXPECT_EQ(done->sha256.toStdString(), sha256Of(served));
    EXPECT_EQ(done->bytesTotal, served.size());
    EXPECT_EQ(done->bytesDone, served.size());
    EXPECT_EQ(done->secondsRemaining, 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(recorded.empty());
        EXPECT_EQ(recorded, reported);
    }

    service->files().setRateLimit(0);
    service->files().forceStatus(404);
    scheduler->enqueue(update);
    QTRY_VERIFY_WITH_TIMEOUT(downloads.download(update)->state == client::ProductDownload::Failed, 20000);
    EXPECT_EQ(downloads.download(update)->failureText, QStringLiteral("The file is not available on the server."));
}
