/*
 * Drives metalink downloads from a local file server into "C:\Downloads" and checks the messages,
 * the return codes and the files left behind. A test describes its files with source(), turns them
 * into metalink text for the engine or hands them straight to an operation, and then waits on a
 * Recorder. The messages come as (message, value) pairs: 0 carries a state, 1 progress, 2
 * completion, 3 an abort and 4 a failure. A recorder must outlive the last message sent to it, so
 * tests wait for the closing one before it goes. The last test needs no running engine and checks
 * only how messages are turned into operation data.
 */
#include "EngineFixture.h"

#include "engine/DownloadOperation.h"

#include <engine/ProgressData.h>
#include <transfers/DownloadManager2.h>

#include <devservice/FileServer.h>

#include <gp/Digest.h>
#include <oslayer/HostPath.h>
#include <testsupport/TestPki.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace ZEL::PX3;
using engine_test::EngineTest;
using ZEL::PA::eError;

namespace {

// Records the messages of the operations it hears, for waiting on from the test thread.
struct Recorder : EngineClient {
    struct Message {
        std::uint32_t id;
        std::int32_t message, value;
        std::shared_ptr<ZEL::PA::MessageData> data;
    };
    void onOperation2Message(const tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<ZEL::PA::MessageData>& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({info.id, message, value, data});
        changed.notify_all();
    }
    // Waits (bounded) until a message of that kind and value arrived; true when it did.
    bool waitFor(std::int32_t message, std::int32_t value = -1, std::chrono::seconds bound = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, bound, [&] {
            // Searches everything heard so far, not just what arrives after the call, so a message
            // that came early is still found. A negative value matches any value: waitFor(1)
            // accepts the first progress message whatever its phase.
            for (const Message& m : messages)
                if (m.message == message && (value < 0 || m.value == value))
                    return true;
            return false;
        });
    }
    // The (message, value) pairs, progress messages folded into one.
    std::vector<std::pair<std::int32_t, std::int32_t>> sequence()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        // Only neighbouring progress messages fold, and the first one's value stays: {0,3}, {1,9},
        // {1,9}, {0,4} becomes {0,3}, {1,9}, {0,4}. How many progress messages a transfer sends
        // depends on timing, so tests can't compare the raw list.
        for (const Message& m : messages)
            if (out.empty() || !(m.message == 1 && out.back().first == 1))
                out.emplace_back(m.message, m.value);
        return out;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
};

using Sequence = std::vector<std::pair<std::int32_t, std::int32_t>>;

class Downloads : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
        // Putting a file into the folder makes sure that the folder exists before it is set as the
        // download folder. The same is done for the server's folder below.
        zel::test::putFile("C:\\Downloads\\keep", "");
        ASSERT_EQ(Engine::instance().setDownloadDir("C:\\Downloads"), ZEL::PA::ERROR_NO_ERROR);
        zel::test::putFile("C:\\sources\\keep", "");
        fileServer = std::make_unique<zel::devservice::FileServer>(
            zel::devservice::FileServer::Options{zel::test::hostOf("C:\\sources"), 0, {}, {}});
        fileServer->start();
    }
    void TearDown() override
    {
        // Google Test calls TearDown even when an assertion in SetUp failed, so the server may not
        // have been made yet; reset() on an empty pointer does nothing.
        fileServer.reset();
        EngineTest::TearDown();
    }

    // A file of the file server with its metalink entry.
    FileInfo source(const std::string& name, const std::string& bytes) const
    {
        // The counter gives each call its own served file, even for equal names. It also keeps the
        // name in the metalink apart from the path on the server, so a name such as
        // "../escape.bin" never reaches the server's folder.
        static int counter = 0;
        const std::string served = std::to_string(++counter);
        zel::test::putFile("C:\\sources\\" + served, bytes);
        FileInfo file;
        file.name = name;
        file.size = bytes.size();
        file.hasSize = true;
        // Size and hash are taken from the bytes really served, so the entry is valid until a test
        // changes one of its fields on purpose.
        file.hashes["sha-256"] = ZEL::GP::digestHexOfBytes(bytes.data(), bytes.size(), ZEL::GP::DigestSha256);
        file.sources.push_back({fileServer->urlOf(served), 1, ""});
        return file;
    }

    // Names, hashes and URLs go into the XML unescaped, so they must not contain characters such
    // as & or <. The size is the declared one, which a test may have made differ from the served
    // bytes.
    static std::string metalink(const std::vector<FileInfo>& files)
    {
        std::string text = "<?xml version=\"1.0\"?><metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">";
        for (const FileInfo& f : files) {
            text += "<file name=\"" + f.name + "\"><size>" + std::to_string(f.size) + "</size>";
            for (const auto& [type, value] : f.hashes)
                text += "<hash type=\"" + type + "\">" + value + "</hash>";
            for (const auto& s : f.sources)
                text += "<url priority=\"1\">" + s.url + "</url>";
            text += "</file>";
        }
        return text + "</metalink>";
    }

    // A download operation started without the manager, heard by the recorder.
    std::shared_ptr<DownloadViaDownloadManager2Operation> startHeard(const std::vector<FileInfo>& files)
    {
        auto operation = std::make_shared<DownloadViaDownloadManager2Operation>(files);
        // The listener is added before the start so that no early message is lost. It receives no
        // operation info, so a fixed one is passed on, and it captures the fixture, which must
        // therefore outlive the operation's messages.
        operation->addListener(&recorder, [this](std::int32_t m, std::int32_t v, const auto& d) {
            recorder.onOperation2Message(tOperationInfo{0, 5}, m, v, d);
        });
        // Without the operation manager nobody else schedules the operation, so the state is set
        // by hand before it is started.
        operation->setState(Operation2::Scheduled);
        operation->postStart();
        return operation;
    }

    // Both helpers look in the download folder. The ".part" name must be gone after a failure or
    // an abort as well as after a success.
    static bool downloaded(const std::string& name) { return ZEL::GP::Path("C:\\Downloads\\" + name).exists(); }
    static bool partLeft(const std::string& name) { return ZEL::GP::Path("C:\\Downloads\\" + name + ".part").exists(); }

    Recorder recorder;
    std::unique_ptr<zel::devservice::FileServer> fileServer;
};

} // namespace

// Runs each case through the engine with a recorder of its own, waits for the message that ends
// it, and compares the whole sequence of messages and the files left in the download folder.
TEST_F(Downloads, MessageSequences)
{
    const std::string big(3 * (1 << 20) + 5, 'b');
    struct Case {
        const char* name;
        std::vector<FileInfo> files;
        std::int32_t endMessage;
        Sequence expected;
        bool fileArrives;
    };
    // Each broken entry differs from a valid one in a single field, so only one check can reject
    // it. The wrong size, for example, declares 3 bytes while the 7 bytes of "content" are served,
    // and its hash still fits those 7.
    FileInfo wrongHash = source("hash.bin", "content");
    wrongHash.hashes["sha-256"] = std::string(64, '0');
    FileInfo wrongSize = source("size.bin", "content");
    wrongSize.size = 3;
    FileInfo missing = source("missing.bin", "x");
    missing.sources[0].url += ".missing";
    FileInfo bad = source("../escape.bin", "x");
    // The sequences show how far each case gets. An invalid list fails with {4,2} without reaching
    // state 3, a wrong size or a missing source fails with {4,9} before any progress, and a wrong
    // hash fails only after progress and state 4. A failure is the last message, whereas a
    // completion is followed by {0,0}.
    const Case cases[] = {
        {"complete", {source("a.bin", big)}, 2, {{0, 2}, {0, 3}, {0, 3}, {1, 9}, {0, 4}, {2, 0}, {0, 0}}, true},
        {"two files", {source("one.bin", "1"), source("two.bin", "22")}, 2, {{0, 2}, {0, 3}, {0, 3}, {1, 9}, {0, 4}, {2, 0}, {0, 0}}, true},
        {"hash mismatch", {wrongHash}, 4, {{0, 2}, {0, 3}, {0, 3}, {1, 9}, {0, 4}, {4, 9}}, false}, // the hash is checked while finalizing
        {"size mismatch", {wrongSize}, 4, {{0, 2}, {0, 3}, {0, 3}, {4, 9}}, false},
        {"missing source", {missing}, 4, {{0, 2}, {0, 3}, {0, 3}, {4, 9}}, false},
        {"invalid list", {bad}, 4, {{0, 2}, {4, 2}}, false},
    };
    for (const Case& c : cases) {
        Recorder r;
        std::uint32_t id = 0;
        ASSERT_EQ(Engine::instance().startMetalinkDownload(&r, id, metalink(c.files)), ZEL::PA::ERROR_NO_ERROR) << c.name;
        ASSERT_TRUE(r.waitFor(c.endMessage)) << c.name;
        // Completion is not the last message of a successful download: the return to idle follows
        // it, and the recorder is destroyed at the end of this round.
        if (c.endMessage == 2) {
            ASSERT_TRUE(r.waitFor(0, 0)) << c.name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing may follow
        Sequence seen = r.sequence();
        // the job's own "connecting" arrives as the operation's state, so running (3) shows twice
        // only when the job announces it; fold repeats of the same state
        Sequence folded;
        // Only equal neighbours of message 0 fold: {0,2}, {0,3}, {0,3}, {1,9} becomes {0,2},
        // {0,3}, {1,9}. The expected list is folded in the same way, so the test passes whether
        // state 3 was announced once or twice.
        for (const auto& m : seen)
            if (folded.empty() || m != folded.back() || m.first != 0)
                folded.push_back(m);
        Sequence expected;
        for (const auto& m : c.expected)
            if (expected.empty() || m != expected.back() || m.first != 0)
                expected.push_back(m);
        EXPECT_EQ(folded, expected) << c.name;
        EXPECT_EQ(downloaded(c.files[0].name), c.fileArrives) << c.name;
        EXPECT_FALSE(partLeft(c.files[0].name)) << c.name;
        if (c.fileArrives) {
            std::lock_guard<std::mutex> lock(r.mutex);
            // The last message is {0,0}, so the completion with its path is the one before it. The
            // cast gives null if the message carries another kind of data, which the next
            // assertion catches.
            const auto* completed = dynamic_cast<const ZEL::PA::MsgDownloadCompletedData*>(r.messages[r.messages.size() - 2].data.get());
            ASSERT_NE(completed, nullptr);
            EXPECT_EQ(completed->path.fullText, "C:\\Downloads\\" + c.files[0].name);
        }
    }
    EXPECT_EQ(zel::test::readFile(zel::test::hostOf("C:\\Downloads\\a.bin")), big);
}

TEST_F(Downloads, AnEqualDownloadJoinsTheRunningOne)
{
    // The limit slows the transfer so that the two later starts find the first download still
    // running.
    fileServer->setRateLimit(8 << 20);
    const std::vector<FileInfo> files{source("same.bin", std::string(1 << 20, 's'))};
    Recorder other;
    std::uint32_t first = 0, second = 0, again = 0;
    ASSERT_EQ(Engine::instance().startMetalinkDownload(&recorder, first, metalink(files)), ZEL::PA::ERROR_NO_ERROR);
    // The same client asking again for the same list is refused, while another client is joined to
    // the running operation: it gets the same id, and the manager still counts one operation.
    EXPECT_EQ(Engine::instance().startMetalinkDownload(&recorder, again, metalink(files)), ZEL::PA::ERROR_INVALID_REQUEST);
    EXPECT_EQ(Engine::instance().startMetalinkDownload(&other, second, metalink(files)), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(second, first);
    EXPECT_EQ(OperationManager::instance().runningCount(), 1u);
    // the last message (back to idle) before the recorders go
    ASSERT_TRUE(recorder.waitFor(0, 0, std::chrono::seconds(30)));
    ASSERT_TRUE(other.waitFor(0, 0, std::chrono::seconds(30)));
    // The joined client hears the completion too. It came before the idle message already waited
    // for, and is found because waitFor searches the past messages.
    EXPECT_TRUE(other.waitFor(2, 0));
    for (const auto& m : other.messages)
        EXPECT_EQ(m.id, first);
}

TEST_F(Downloads, PauseResumeAndAbort)
{
    // Big enough that the job is still running when it is paused.
    fileServer->setRateLimit(8 << 20);
    const std::vector<FileInfo> files{source("slow.bin", std::string(16 << 20, 'p'))};
    auto operation = startHeard(files);
    // The first progress message shows that the transfer is under way, so the pause hits a running
    // job and not one still being set up.
    ASSERT_TRUE(recorder.waitFor(1));
    operation->pause();
    ASSERT_TRUE(recorder.waitFor(0, 5));
    EXPECT_EQ(operation->state(), Operation2::Paused);
    // The count is taken under the lock after the paused state was heard. If it is unchanged 50
    // milliseconds later, the job has really stopped reporting.
    const std::size_t progressBefore = [&] {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        return recorder.messages.size();
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.messages.size(), progressBefore); // nothing moves while paused
    }
    operation->resume();
    ASSERT_TRUE(recorder.waitFor(0, 3));
    // The abort goes to the download manager by job id, past the operation, so the operation has
    // to learn of it from its job and still report {3,0} and then {0,0}.
    ASSERT_EQ(DownloadManager2::instance().abortDownload(operation->jobId()), 0);
    ASSERT_TRUE(recorder.waitFor(3, 0));
    ASSERT_TRUE(recorder.waitFor(0, 0));
    EXPECT_FALSE(partLeft("slow.bin"));
    EXPECT_FALSE(downloaded("slow.bin"));
    operation->stop();
}

TEST_F(Downloads, AbortThroughTheOperationAndClear)
{
    fileServer->setRateLimit(8 << 20);
    const std::vector<FileInfo> files{source("aborted.bin", std::string(16 << 20, 'a'))};
    auto operation = startHeard(files);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(operation->abort(false), 0);
    EXPECT_EQ(operation->abort(true), 0); // a second request posts nothing more, and waits
    // No wait is needed before this check, because abort(true) returns only when the operation has
    // come to rest.
    EXPECT_EQ(operation->state(), Operation2::Idle);
    ASSERT_TRUE(recorder.waitFor(3, 0));
    EXPECT_EQ(operation->abort(false), 3); // nothing left to abort
    operation->stop();
    EXPECT_FALSE(operation->isAttached());
    EXPECT_FALSE(partLeft("aborted.bin"));
}

// A service whose certificate comes from a private authority is trusted only through the
// engine's setting, read when the engine starts.
TEST_F(Downloads, SecureSourcesAreTrustedThroughTheEngineSetting)
{
    const zel::test::TestPki pki;
    ASSERT_TRUE(pki.ok);
    // This server shares the folder of the plain one, so the file written by source() is served by
    // both, and swapping the base URL is enough to reach it over the secure one.
    zel::devservice::FileServer secure({zel::test::hostOf("C:\\sources"), 0, pki.certificateFile, pki.keyFile});
    secure.start();
    FileInfo file = source("secure.bin", "bytes behind a private authority");
    file.sources[0].url.replace(0, fileServer->baseUrl().size(), secure.baseUrl());

    Recorder untrusted;
    std::uint32_t id = 0;
    ASSERT_EQ(Engine::instance().startMetalinkDownload(&untrusted, id, metalink({file})), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(untrusted.waitFor(4));
    EXPECT_FALSE(downloaded("secure.bin"));
    // The certificate is rejected before a request is sent, so the server must not have seen one.
    EXPECT_TRUE(secure.requests().empty());

    // The setting is read only at the start of the engine, so the engine is stopped, the setting
    // written and the engine started again. The download folder is then set once more.
    Engine::instance().deInit();
    setUserString("TrustedCaFile", zel::os::fromHostPath(pki.caFile));
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_EQ(Engine::instance().setDownloadDir("C:\\Downloads"), ZEL::PA::ERROR_NO_ERROR);
    Recorder trusted;
    ASSERT_EQ(Engine::instance().startMetalinkDownload(&trusted, id, metalink({file})), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(trusted.waitFor(2));
    ASSERT_TRUE(trusted.waitFor(0, 0)); // the operation's last word, before the recorder goes
    EXPECT_EQ(zel::test::readFile(zel::test::hostOf("C:\\Downloads\\secure.bin")), "bytes behind a private authority");
}

// Uses the plain engine fixture because the first call must meet an engine that is not
// initialized. Bad arguments are refused at once by the return code, while a well-formed but empty
// list is accepted and fails later through a message.
TEST_F(EngineTest, StartMetalinkDownloadRefusals)
{
    Recorder recorder;
    std::uint32_t id = 0;
    EXPECT_EQ(Engine::instance().startMetalinkDownload(&recorder, id, "<metalink/>"), ZEL::PA::ERROR_NOT_INITIALIZED);
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(Engine::instance().startMetalinkDownload(&recorder, id, "not xml"), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Engine::instance().startMetalinkDownload(&recorder, id, "<other/>"), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Engine::instance().startMetalinkDownload(nullptr, id, "<metalink/>"), ZEL::PA::ERROR_INVALID_ARGUMENT);
    // no files: the operation starts and fails with 2
    ASSERT_EQ(Engine::instance().startMetalinkDownload(&recorder, id, "<metalink/>"), ZEL::PA::ERROR_NO_ERROR);
    ASSERT_TRUE(recorder.waitFor(4, 2));
}

TEST(OperationData, MakeOperationDataTable)
{
    const tOperationInfo download{1, 5};
    auto payloadOf = [](const ZEL::PA::OperationData& data) { return data.get<tProgressData>(); };
    {
        // The caller owns the returned data, hence the unique_ptr. State 4 carries a progress
        // payload holding that state, and state 3 carries none.
        std::unique_ptr<ZEL::PA::OperationData> d(Engine::makeOperationData(download, 0, 4, nullptr));
        ASSERT_NE(payloadOf(*d), nullptr);
        EXPECT_EQ(payloadOf(*d)->state, 4);
        std::unique_ptr<ZEL::PA::OperationData> other(Engine::makeOperationData(download, 0, 3, nullptr));
        EXPECT_EQ(other->payload, nullptr);
    }
    // Pairs of message value and expected phase: a progress message with value 9, for example,
    // must give phase 2.
    const std::pair<std::int32_t, std::int32_t> phases[] = {{3, 1}, {9, 2}, {12, 3}, {1, 0}};
    for (const auto& [value, phase] : phases) {
        // The total comes before the amount done: 40 of 100.
        auto progress = std::make_shared<ZEL::PA::MsgProgressData>(100, 40, 2, 1);
        std::unique_ptr<ZEL::PA::OperationData> d(Engine::makeOperationData(download, 1, value, progress));
        ASSERT_NE(payloadOf(*d), nullptr);
        EXPECT_EQ(payloadOf(*d)->done, 40u);
        EXPECT_EQ(payloadOf(*d)->total, 100u);
        EXPECT_EQ(payloadOf(*d)->counter3, 2u);
        EXPECT_EQ(payloadOf(*d)->counter4, 1u);
        EXPECT_EQ(payloadOf(*d)->phase, phase);
        // a copy holds its own copy
        const ZEL::PA::OperationData copy(*d);
        EXPECT_NE(copy.get<tProgressData>(), payloadOf(*d));
        EXPECT_EQ(copy.get<tProgressData>()->done, 40u);
    }
    // The same kind of progress message gives no payload for an operation of kind 7.
    std::unique_ptr<ZEL::PA::OperationData> scan(Engine::makeOperationData(tOperationInfo{1, 7}, 1, 9,
        std::make_shared<ZEL::PA::MsgProgressData>(1, 1, 0, 0)));
    EXPECT_EQ(scan->payload, nullptr);
    std::unique_ptr<ZEL::PA::OperationData> done(Engine::makeOperationData(
        download, 2, 0, std::make_shared<ZEL::PA::MsgDownloadCompletedData>(ZEL::GP::Path("C:\\d\\x.bin"))));
    ASSERT_NE(done->get<ZEL::PA::tDownloadCompletedData>(), nullptr);
    EXPECT_EQ(done->get<ZEL::PA::tDownloadCompletedData>()->path.fullText, "C:\\d\\x.bin");

    // The newest entry supplies code and text, so 114 and "second" win over 7 and "first", while
    // the payload keeps both entries. Without a stack, as in the case after it, the code falls
    // back to the message's value, 9.
    auto stack = std::make_shared<ZEL::PA::ErrorStack>(7, "first");
    stack->push(114, "second");
    std::unique_ptr<ZEL::PA::OperationData> failed(Engine::makeOperationData(download, 4, 9, std::make_shared<ZEL::PA::MsgErrorData>(stack)));
    EXPECT_EQ(failed->code, 114);
    EXPECT_EQ(failed->text, "second");
    ASSERT_NE(failed->get<ZEL::PA::ErrorStack>(), nullptr);
    EXPECT_EQ(failed->get<ZEL::PA::ErrorStack>()->entries.size(), 2u);
    std::unique_ptr<ZEL::PA::OperationData> bare(Engine::makeOperationData(download, 4, 9, std::make_shared<ZEL::PA::MsgErrorData>(nullptr)));
    EXPECT_EQ(bare->code, 9);
    EXPECT_EQ(bare->payload, nullptr);

    const ZEL::PA::tData<tProgressData> empty;
    EXPECT_EQ(empty.clone(), nullptr);
}
