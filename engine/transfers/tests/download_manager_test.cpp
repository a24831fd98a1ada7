/*
 * Runs real download jobs against a local file server and checks three things: the messages a job
 * sends, the files it leaves on disk and the requests the server saw. A test usually gets a file
 * description from serve, starts the job with run, and waits on a Heard for the closing message
 * before it looks at the disk. While a job is under way its data sits in a ".part" file with a
 * ".part.toc" beside it. Which endings keep that pair and which remove it is a main concern of
 * these tests.
 */
#include "support/DownloadFixture.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstdio>

#include <testsupport/TempDir.h>

using namespace transfers_test;
using ZEL::PX3::ConnectionBase;
using ZEL::PX3::FileInfo;

namespace {

// Gives null when the message carries another kind of data or none, so callers check it before
// reading. The message keeps ownership of what is returned.
const auto* progressOf(const Heard::Message& m)
{
    return dynamic_cast<const ZEL::PA::MsgProgressData*>(m.data.get());
}

} // namespace

using Downloads = DownloadTest;

TEST_F(Downloads, AGoodJobReportsItsWayToTheVerifiedFile)
{
    // The 11 extra bytes make the length odd, so the last piece cannot fill a block of any
    // power-of-two size.
    const std::string bytes = randomBytes(3 * 1024 * 1024 + 11);
    Heard heard;
    ASSERT_EQ(run({serve("good.bin", bytes)}, heard), 0);
    const Heard::Message end = heard.waitForEnd();
    ASSERT_EQ(end.message, ConnectionBase::Received);
    const auto* completed = dynamic_cast<const ZEL::PA::MsgDownloadCompletedData*>(end.data.get());
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(completed->path.fullText, "C:\\Downloads\\good.bin");
    EXPECT_EQ(zel::test::readFile(hostIn("good.bin")), bytes);
    EXPECT_FALSE(exists("good.bin.part"));
    EXPECT_FALSE(exists("good.bin.part.toc"));

    std::lock_guard<std::mutex> lock(heard.mutex);
    const auto& m = heard.messages;
    // The shortest good run has four messages: Connecting, one Progress, Finalizing and the
    // closing Received.
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m.front().message, ConnectionBase::StateChanged);
    EXPECT_EQ(m.front().value, ConnectionBase::Connecting);
    std::uint64_t done = 0;
    std::size_t i = 1;
    // Walks the unbroken run of Progress messages after Connecting and leaves i on the first
    // message of another kind.
    for (; i < m.size() && m[i].message == ConnectionBase::Progress; ++i) {
        EXPECT_EQ(m[i].value, ConnectionBase::Transferring);
        ASSERT_NE(progressOf(m[i]), nullptr);
        // Strictly greater, with done starting at 0: a report of zero bytes or a repeated count
        // fails.
        EXPECT_GT(progressOf(m[i])->done, done);
        done = progressOf(m[i])->done;
        EXPECT_EQ(progressOf(m[i])->total, bytes.size());
        EXPECT_EQ(progressOf(m[i])->files, 1u);
    }
    EXPECT_EQ(done, bytes.size());
    // Exactly two messages may follow the progress run, Finalizing at i and the closing one after
    // it, so a stray message between or behind them fails here.
    ASSERT_EQ(i + 2, m.size());
    EXPECT_EQ(m[i].message, ConnectionBase::StateChanged);
    EXPECT_EQ(m[i].value, ConnectionBase::Finalizing);
}

TEST_F(Downloads, SeveralFilesComeOneAfterAnotherAndTheFirstIsReported)
{
    Heard heard;
    ASSERT_EQ(run({serve("one.bin", randomBytes(1000, 1)), serve("two.bin", randomBytes(2000, 2))}, heard), 0);
    const Heard::Message end = heard.waitForEnd();
    ASSERT_EQ(end.message, ConnectionBase::Received);
    EXPECT_EQ(dynamic_cast<const ZEL::PA::MsgDownloadCompletedData*>(end.data.get())->path.fullText,
        "C:\\Downloads\\one.bin");
    EXPECT_EQ(length("one.bin"), 1000u);
    EXPECT_EQ(length("two.bin"), 2000u);
    // One request per file: neither was fetched twice or in pieces.
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(Downloads, FailuresLeaveTheFinalNameAlone)
{
    const std::string bytes = randomBytes(1024 * 1024);
    // One way to fail. arrange may spoil the description, the server or both; code is the expected
    // error, and partKept says whether the ".part" and ".part.toc" pair outlives the job.
    struct Case {
        const char* name;
        std::function<void(FileInfo&, zel::devservice::FileServer&)> arrange;
        int code;
        bool partKept;
    };
    // A wrong hash and a damaged body both end in 114, and a size wrong by one byte in either
    // direction ends in 111. Only the transfer that keeps being dropped leaves its part behind,
    // since those bytes are a good beginning to resume from.
    const Case cases[] = {
        {"hash mismatch", [](FileInfo& f, auto&) { f.hashes["sha-256"] = std::string(64, 'a'); }, 114, false},
        {"corrupted byte", [](FileInfo&, auto& s) { s.corruptByteAt(12345); }, 114, false},
        {"body longer than the size", [](FileInfo& f, auto&) { f.size -= 1; }, 111, false},
        {"body shorter than the size", [](FileInfo& f, auto&) { f.size += 1; }, 111, false},
        {"not found", [](FileInfo& f, auto&) { f.sources[0].url += ".missing"; }, 106, false},
        {"server error on every try", [](FileInfo&, auto& s) { s.forceStatus(503); }, 106, false},
        {"dropped on every try", [](FileInfo&, auto& s) { s.dropAfter(50000, true); }, 104, true},
        {"no room for it", [](FileInfo& f, auto&) { f.size = 1ull << 60; }, 115, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives through the whole loop, so what the previous case set must be undone
        // first; a forced 503 would otherwise decide the later cases too.
        server->forceStatus(0);
        server->dropAfter(std::nullopt);
        server->corruptByteAt(std::nullopt);
        server->clearRequests();
        FileInfo file = serve("file.bin", bytes);
        c.arrange(file, *server);
        // An earlier file under the final name must come through every failure untouched, which
        // shows that the name is not written before the download has been verified.
        zel::test::writeFile(hostIn("file.bin"), "the old copy");
        Heard heard;
        ASSERT_EQ(run({file}, heard), 0);
        const Heard::Message end = heard.waitForEnd();
        EXPECT_EQ(end.message, ConnectionBase::Error);
        EXPECT_EQ(end.value, c.code);
        const auto* error = dynamic_cast<const ZEL::PA::MsgErrorData*>(end.data.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->stack->last().text, ConnectionBase::errorText(c.code));
        EXPECT_EQ(zel::test::readFile(hostIn("file.bin")), "the old copy");
        EXPECT_EQ(exists("file.bin.part"), c.partKept);
        EXPECT_EQ(exists("file.bin.part.toc"), c.partKept);
        if (c.partKept) {
            // every try went on from where the last one ended
            EXPECT_EQ(length("file.bin.part"), 50000u * (1 + ZEL::PX3::DownloadManager2::maxRestarts));
        }
        if (c.code == 115) {
            // The missing room is noticed before anything is asked of the server.
            EXPECT_TRUE(server->requests().empty());
        }
        // Two cases share code 111; the size comparison picks the one where the body is longer
        // than announced.
        if (c.code == 111 && file.size < bytes.size()) {
            EXPECT_FALSE(exists("file.bin.part")); // nothing beyond the size was written
        }
        // The next case uses the same file name, so the finished job is dropped first.
        manager().clear();
    }
}

TEST_F(Downloads, AnInterruptedFileResumesFromItsPartLength)
{
    const std::string bytes = randomBytes(400 * 1024);
    struct Case {
        const char* name;
        bool refuseRanges;
        int secondStatus;
    };
    // Both rounds lose the connection after 100000 of 409600 bytes. With 206 the remaining 309600
    // are appended; with 200 the server sends everything again, so the part has to be started over
    // or the content check fails.
    for (const Case& c : {Case{"range honoured", false, 206}, Case{"range ignored", true, 200}}) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        server->refuseRanges(c.refuseRanges);
        // Without a second argument the drop happens once, so the second request can finish.
        server->dropAfter(100000);
        Heard heard;
        ASSERT_EQ(run({serve("resume.bin", bytes)}, heard), 0);
        ASSERT_EQ(heard.waitForEnd().message, ConnectionBase::Received);
        EXPECT_EQ(zel::test::readFile(hostIn("resume.bin")), bytes);
        const auto log = server->requests();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].rangeStart, std::nullopt);
        EXPECT_EQ(log[1].rangeStart, 100000u);
        EXPECT_EQ(log[1].status, c.secondStatus);
        std::lock_guard<std::mutex> lock(heard.mutex);
        // One interruption must be announced by exactly one return to Ready.
        EXPECT_EQ(std::count_if(heard.messages.begin(), heard.messages.end(),
                      [](const auto& m) { return m.message == 0 && m.value == ConnectionBase::Ready; }),
            1);
    }
}

TEST_F(Downloads, PauseResumeAbortAndClear)
{
    const std::string bytes = randomBytes(600 * 1024);
    // At 2 MiB a second the 600 KiB take about 0.3 seconds, which leaves time to step in after the
    // first Progress message.
    server->setRateLimit(2 * 1024 * 1024);
    Heard heard;
    ASSERT_EQ(run({serve("slow.bin", bytes)}, heard), 0);
    ASSERT_EQ(heard.waitFor(ConnectionBase::Progress), ConnectionBase::Transferring);
    ASSERT_EQ(manager().pauseDownload(heard.job), 0);
    ASSERT_EQ(heard.waitFor(ConnectionBase::Paused), 0);
    // Measured only after Paused has been heard: the resumed request must start at exactly this
    // length.
    const std::uint64_t pausedAt = length("slow.bin.part");
    EXPECT_GT(pausedAt, 0u);
    EXPECT_TRUE(exists("slow.bin.part.toc"));
    ASSERT_EQ(manager().resumeDownload(heard.job), 0);
    ASSERT_EQ(heard.waitForEnd().message, ConnectionBase::Received);
    EXPECT_EQ(zel::test::readFile(hostIn("slow.bin")), bytes);
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(server->requests()[1].rangeStart, pausedAt);

    Heard aborted;
    ASSERT_EQ(run({serve("gone.bin", bytes)}, aborted), 0);
    ASSERT_EQ(aborted.waitFor(ConnectionBase::Progress), ConnectionBase::Transferring);
    ASSERT_EQ(manager().abortDownload(aborted.job), 0);
    // Abort throws the fetched data away, unlike pause above and clear below.
    EXPECT_EQ(aborted.waitForEnd().message, ConnectionBase::Aborted);
    EXPECT_FALSE(exists("gone.bin.part"));
    EXPECT_FALSE(exists("gone.bin.part.toc"));
    EXPECT_FALSE(exists("gone.bin"));

    Heard cleared;
    ASSERT_EQ(run({serve("cleared.bin", bytes)}, cleared), 0);
    ASSERT_EQ(cleared.waitFor(ConnectionBase::Progress), ConnectionBase::Transferring);
    manager().clear();
    EXPECT_EQ(manager().jobCount(), 0u);
    // The count is taken after clear has returned; from then on the job must stay silent and not
    // even send a closing message.
    const std::size_t heardSoFar = cleared.messages.size();
    // With no waiting time, -1 means that no closing message has been heard.
    EXPECT_EQ(cleared.waitForEnd(std::chrono::seconds(0)).message, -1);
    EXPECT_EQ(cleared.messages.size(), heardSoFar);
    EXPECT_EQ(manager().pauseDownload(cleared.job), 113);
    // what it had fetched stays for the next start
    EXPECT_GT(length("cleared.bin.part"), 0u);
    EXPECT_TRUE(exists("cleared.bin.part.toc"));
}

TEST_F(Downloads, SecureSourcesWithATestCa)
{
    const TestPki pki;
    ASSERT_TRUE(pki.ok);
    startServer({"", 0, pki.certificateFile, pki.keyFile});
    const std::string bytes = randomBytes(100 * 1024);
    Heard untrusted;
    ASSERT_EQ(run({serve("tls.bin", bytes)}, untrusted), 0);
    EXPECT_EQ(untrusted.waitForEnd().value, 103);
    // The handshake fails on the unknown CA, so no request gets as far as the server.
    EXPECT_TRUE(server->requests().empty());

    // The same kind of job now succeeds; the CA given to the shared Network instance is the only
    // difference.
    ZEL::PX3::Network::instance().setTrustedCaFile(zel::os::fromHostPath(pki.caFile));
    Heard trusted;
    ASSERT_EQ(run({serve("tls.bin", bytes)}, trusted), 0);
    EXPECT_EQ(trusted.waitForEnd().message, ConnectionBase::Received);
    EXPECT_EQ(zel::test::readFile(hostIn("tls.bin")), bytes);
}

TEST_F(Downloads, ThroughAProxyWithCredentials)
{
    TestProxy proxy("user:pass");
    // The proxy's credentials are written in front of its host name; setProxy has no separate
    // arguments for them.
    ZEL::PX3::Network::instance().setProxy("user:pass@127.0.0.1", proxy.port());
    const std::string bytes = randomBytes(50 * 1024);
    Heard heard;
    ASSERT_EQ(run({serve("proxied.bin", bytes)}, heard), 0);
    EXPECT_EQ(heard.waitForEnd().message, ConnectionBase::Received);
    // Shows that the download really went through the proxy and not straight to the server.
    EXPECT_EQ(proxy.heads().size(), 1u);

    ZEL::PX3::Network::instance().setProxy("user:wrong@127.0.0.1", proxy.port());
    Heard refused;
    ASSERT_EQ(run({serve("refused.bin", bytes)}, refused), 0);
    EXPECT_EQ(refused.waitForEnd().value, 110);
}

TEST_F(Downloads, ManagerCodes)
{
    zel::test::writeFile(zel::test::hostOf("C:\\a-file"), "x");
    EXPECT_EQ(manager().setDownloadDir(ZEL::GP::Path()), 113);
    // A directory cannot be made below an ordinary file, hence 116 rather than the 113 for an
    // empty path.
    EXPECT_EQ(manager().setDownloadDir(ZEL::GP::Path("C:\\a-file\\below")), 116);
    EXPECT_EQ(manager().setDownloadDir(ZEL::GP::Path("C:\\New\\Downloads")), 0);

    const FileInfo good = serve("x.bin", "x");
    Heard heard;
    std::uint32_t id = 0;
    FileInfo noHash = good;
    noHash.hashes = {{"md5", "9dd4e461268c8034f5c8564e155c67a6"}};
    FileInfo ftpOnly = good;
    ftpOnly.sources = {{"ftp://127.0.0.1/x.bin", 1, ""}};
    FileInfo escaping = good;
    escaping.name = "..\\..\\x";
    FileInfo upper = good;
    upper.name = "X.BIN";
    // Refused in turn: an empty list, a file with only an md5 hash, one with only an ftp source, a
    // name that climbs out of the directory, and two names that differ only in case.
    for (const auto& list : std::vector<std::vector<FileInfo>>{{}, {noHash}, {ftpOnly}, {escaping}, {good, upper}})
        EXPECT_EQ(manager().scheduleDownload(list, heard.callback(), id), 113);
    EXPECT_EQ(manager().startDownload(9999), 113);
    ASSERT_EQ(manager().scheduleDownload({good}, heard.callback(), heard.job), 0);
    EXPECT_EQ(manager().startDownload(heard.job), 0);
    // A job can be started once; the second call gets the same code as an unknown id.
    EXPECT_EQ(manager().startDownload(heard.job), 113);
    EXPECT_EQ(heard.waitForEnd().message, ConnectionBase::Received);

    // With the download directory gone, scheduling must fail and must not quietly create it again.
    zel::test::removeTree(zel::test::hostOf("C:\\New"));
    EXPECT_EQ(manager().scheduleDownload({good}, heard.callback(), id), 116);
    EXPECT_FALSE(std::filesystem::exists(zel::test::hostOf("C:\\New")));

    EXPECT_EQ(ZEL::PX3::Network::instance().start(2), 0);
    // A second start reports 1, already running, instead of 0.
    EXPECT_EQ(ZEL::PX3::Network::instance().start(2), 1);
    ZEL::PX3::Network::instance().stop();
}

TEST(DownloadManagerOff, SchedulingBeforeEnableIsRefused)
{
    // The manager is one per process and cannot be switched off again: the check runs in a process
    // of its own, started afresh, so it holds whichever cases ran before it in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, which exits with 0 only if both calls gave 112; the
    // parent also matches the printed line. An enabled manager answers an unknown id with 113, so
    // 112 shows that the check for being enabled comes first.
    EXPECT_EXIT(
        {
            Heard heard;
            std::uint32_t id = 0;
            FileInfo file;
            const int scheduled = ZEL::PX3::DownloadManager2::instance().scheduleDownload({file}, heard.callback(), id);
            const int started = ZEL::PX3::DownloadManager2::instance().startDownload(1);
            std::fprintf(stderr, "schedule %d start %d\n", scheduled, started);
            std::exit(scheduled == 112 && started == 112 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "schedule 112 start 112");
}
