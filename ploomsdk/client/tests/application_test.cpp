/*
 * Runs the ploom client against fake_ploomd, a child process that answers from a JSON script, and
 * checks both what the caller gets and what went over the wire. Replies are scripted per request
 * case and used in turn, so the order of calls in a test has to match its script; a case without
 * an entry gets an empty reply of the expected kind. The double logs a request before it answers,
 * so once a future holds its reply the log line can be read. The last test uses an endpoint where
 * nobody listens.
 */
#include "FakeDaemon.h"

#include "ploom/ApplicationImpl.h"
#include "ploom/Exception.h"
#include "ploom/Path.h"

#include "oslayer/HostPath.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <vector>

using nlohmann::json;
using ploomtest::FakeDaemon;
using ploomtest::waitUntil;
using zel::test::readFile;
using zel::test::TempDir;
using zel::test::writeFile;

namespace {

// Built by ZMQMessenger::receive() when its poll finds nothing; the words after "ZMQ ERROR: " are
// the Linux text for EAGAIN.
const std::string kTimeoutText =
    "ZMQMessenger::receive() calling zmq::poll(): ZMQ ERROR: Resource temporarily unavailable";

// No install file: a request that times out starts nothing.
ploom::Application::Impl::PathProvider notInstalled()
{
    return [] { return ploom::path::daemonExecutable(); };
}

// The text the Task throws, or "ok".
template <typename T>
std::string failureOf(ploom::Task<T>& task)
{
    try {
        task.future.get();
    } catch (const ploom::NotLoggedInException& e) {
        // The prefix lets a test tell this exception type from a plain ploom::Exception, whose
        // text is returned bare.
        return std::string("not logged in: ") + e.what();
    } catch (const ploom::Exception& e) {
        return e.what();
    }
    return "ok";
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    // The cast drops fractions, so 949.9 ms counts as 949 and fails a check for at least 950.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(PloomApplication, EveryOperationSendsItsRequestAndYieldsItsResult)
{
    TempDir handlerDir;
    // Stands in for the desktop's URL opener and records its arguments. They go to a .tmp file
    // that is then renamed, so the wait below cannot read a half-written log.
    writeFile(handlerDir.file("xdg-open"), "#!/bin/sh\necho \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.log\"\n");
    ::chmod(handlerDir.file("xdg-open").c_str(), 0700);
    // Copied into a string before setenv changes the variable, which may invalidate the pointer
    // from getenv.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (handlerDir.path() + ":" + path).c_str(), 1);

    // Keys are request cases and each value is a list of replies. Cases 5, 6 and 7 have no entry,
    // so login, logout and pingDaemon get the empty default reply.
    FakeDaemon daemon(json{
        {"8", {{{"fields", {{"status", true}}}}}},
        {"9", {{{"fields", {{"status", false}}}}}},
        {"11", {{{"fields", {{"command", "https://login.example.invalid/ui"}}}}}},
        {"13", {{{"fields", {{"sounds", {{{"id", "4"}, {"name", "Kick"}, {"releaseId", "8"}}}}, {"totalResults", 1}, {"releases", {{{"id", "8"}, {"name", "Drums"}}}}}}}}},
        {"15", {{{"fields", {{"downloadPath", "D:\\Sounds"}}}}}},
        {"17", {{{"fields", {{"url", "https://cdn.example.invalid/4"}}}}}},
        {"20", {{{"fields", {{"upid", "ignored"}, {"modifiedPaths", {"b", "a", "b"}}}}}}},
        {"21", {{{"fields", {{"downloadPath", "E:\\Sync"}}}}}},
        {"23", {{{"fields", {{"path", "C:\\Info\\products.xml"}}}}}},
    });
    ASSERT_FALSE(daemon.endpoint().empty());
    ploom::Application client(std::make_unique<ploom::Application::Impl>(daemon.endpoint(), notInstalled()));

    auto command = client.getLoginUiCommand();
    EXPECT_EQ(failureOf(command), "ok");
    // The opener runs as a process of its own, so its log is waited for. PATH is put back only
    // afterwards, or the lookup could miss the script.
    EXPECT_TRUE(waitUntil([&] { return readFile(handlerDir.file("xdg-open.log")) == "https://login.example.invalid/ui\n"; }));
    ::setenv("PATH", path.c_str(), 1);

    EXPECT_TRUE(client.pingDaemon().future.get());
    EXPECT_TRUE(client.pingClavoraApi().future.get());
    EXPECT_FALSE(client.isLoggedIn().future.get());
    auto login = client.login({"user@example.invalid", "p\"ss word"});
    EXPECT_EQ(failureOf(login), "ok");
    auto logout = client.logout();
    EXPECT_EQ(failureOf(logout), "ok");
    ploom::SoundSearchRequest search;
    search.keyword = "kick";
    search.type = ploom::SoundSearchRequest::Type::one_shot;
    search.myLibrary = ploom::SoundSearchRequest::MyLibrary::saved;
    search.limit = 20;
    search.soundIds = {1, 300};
    const ploom::SoundSearchResponse found = client.soundSearch(search).future.get();
    ASSERT_EQ(found.sounds.size(), 1u);
    EXPECT_EQ(found.sounds[0].name, "Kick");
    EXPECT_EQ(found.sounds[0].releaseId, 8u);
    EXPECT_EQ(found.releases.at(8).name, "Drums");
    EXPECT_EQ(found.totalResults, 1u);
    EXPECT_EQ(client.getDownloadPath().future.get(), "D:\\Sounds");
    EXPECT_EQ(client.soundDownloadUrl(4).future.get(), "https://cdn.example.invalid/4");
    EXPECT_EQ(client.downloadProductInfoXml().future.get(), "C:\\Info\\products.xml");
    // The paths come back in the order sent, with the duplicate "b" kept.
    EXPECT_EQ(client.syncEvents({"upid-1", 3, true}).future.get(), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(client.syncApplication({"upid-2", "C:\\App\\app.exe"}).future.get(), "E:\\Sync");

    // Each call above was waited for before the next was made, so the order of the log is fixed
    // and the indexes below can rely on it: requests[4] is the login, case 5.
    const std::vector<json> requests = daemon.requests();
    std::vector<int> cases;
    for (const json& request : requests)
        cases.push_back(request["case"].get<int>());
    EXPECT_EQ(cases, (std::vector<int>{11, 7, 8, 9, 5, 6, 13, 15, 17, 23, 20, 21}));
    ASSERT_EQ(requests.size(), 12u);
    for (const json& request : requests) {
        // Protobuf's JSON leaves out fields at their default, so the zero major and minor do not
        // appear.
        EXPECT_EQ(request["message"]["header"]["version"], json({{"micro", 17}}));
        EXPECT_TRUE(request["message"]["header"].contains("taskId"));
    }
    EXPECT_EQ(requests[4]["message"]["loginRequest"],
        json({{"username", "user@example.invalid"}, {"password", "p\"ss word"}}));
    // Enums travel as their names. Protobuf's JSON writes 64-bit integers as strings, hence "1"
    // and "300", while the 32-bit limit stays a number.
    EXPECT_EQ(requests[6]["message"]["soundSearchRequest"],
        json({{"keyword", "kick"}, {"limit", 20}, {"type", "one_shot"}, {"myLibrary", "saved"},
            {"soundIds", {"1", "300"}}}));
    EXPECT_EQ(requests[8]["message"]["soundDownloadUrlRequest"], json({{"id", "4"}}));
    EXPECT_EQ(requests[10]["message"]["syncEventsRequest"],
        json({{"upid", "upid-1"}, {"numSyncEvents", "3"}, {"removeSyncEvents", true}}));
    EXPECT_EQ(requests[11]["message"]["syncApplicationRequest"],
        json({{"upid", "upid-2"}, {"executablePath", "C:\\App\\app.exe"}}));
}

TEST(PloomApplication, TheTaskCarriesTheRequestsTaskId)
{
    FakeDaemon daemon;
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    auto first = client.logout();
    auto second = client.pingDaemon();
    EXPECT_EQ(second.taskId, first.taskId + 1);
    EXPECT_TRUE(second.future.get());
    first.future.get();
    std::vector<std::uint64_t> ids;
    for (const json& request : daemon.requests())
        ids.push_back(std::stoull(request["message"]["header"]["taskId"].get<std::string>()));
    // Both requests were under way together, so the daemon may have logged them in either order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{first.taskId, second.taskId}));
}

TEST(PloomApplication, ErrorRepliesAndVersions)
{
    // Three isLoggedIn calls use up the list for case 9 and three pings the list for case 7, one
    // reply each. Error type 1 must become NotLoggedInException, while type 6 stays a plain
    // Exception.
    FakeDaemon daemon(json{
        {"9", {{{"error_type", 1}, {"error_message", "nobody"}}, {{"major", 1}}, {{"error_type", 6}}}},
        {"7", {{{"major", 1}}, {{"case", 10}}, {{"minor", 5}, {"micro", 3}}}},
        {"5", {{{"case", 10}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());

    auto notAuthenticated = client.isLoggedIn();
    EXPECT_EQ(failureOf(notAuthenticated),
        "not logged in: response_parser::handleErrorResponse(): Received error not_authenticated: nobody");
    auto majorOne = client.isLoggedIn();
    EXPECT_EQ(failureOf(majorOne), "response_parser::checkProtocolVersion(): Received message with incompatible "
                                   "major protocol version: 1 . Supported major version is 0");
    auto processing = client.isLoggedIn();
    EXPECT_EQ(failureOf(processing),
        "response_parser::handleErrorResponse(): Received error processing_request_failed: ");

    // pingDaemon answers false for every failure and never throws.
    EXPECT_FALSE(client.pingDaemon().future.get()); // major 1
    EXPECT_FALSE(client.pingDaemon().future.get()); // a StatusResponse
    EXPECT_TRUE(client.pingDaemon().future.get()); // 0.5.3 is compatible

    auto login = client.login({"u", "secret-password"});
    const std::string text = failureOf(login);
    // The whole text is compared, which also shows that the password is not in it.
    EXPECT_EQ(text, "response_parser::handleUnspecifiedResponse(): Received unexpected response type: 10");
}

TEST(PloomApplication, SearchCriteriaOutOfRangeFailBeforeAnythingIsSent)
{
    FakeDaemon daemon;
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    ploom::SoundSearchRequest search;
    search.type = static_cast<ploom::SoundSearchRequest::Type>(3);
    // The exception has to come from the call itself, as no future is read here. The ping that
    // follows must then be the only request in the log.
    EXPECT_THROW(client.soundSearch(search), ploom::Exception);
    EXPECT_TRUE(client.pingDaemon().future.get());
    ASSERT_EQ(daemon.requests().size(), 1u);
    EXPECT_EQ(daemon.requests()[0]["case"], 7);
}

TEST(PloomApplication, ConcurrentRequestsGetTheirOwnRepliesInAnyOrder)
{
    FakeDaemon daemon(json{
        {"15", {{{"delay_ms", 400}, {"fields", {{"downloadPath", "first"}}}}}},
        {"23", {{{"fields", {{"path", "second"}}}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    auto first = client.getDownloadPath();
    // Makes sure the slow request reached the daemon first, so the second reply really overtakes
    // it.
    ASSERT_TRUE(waitUntil([&] { return daemon.requests().size() == 1; }));
    auto second = client.downloadProductInfoXml();
    EXPECT_EQ(second.future.get(), "second");
    // A zero wait only asks for the state: the first request must still be open, not finished with
    // the other's reply.
    EXPECT_EQ(first.future.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(first.future.get(), "first");
}

// Many callers at once keep the router busy in both directions while request sockets come and go:
// every request still gets its own reply (one lost wake-up of the router would leave a request
// waiting for its time-out instead).
TEST(PloomApplication, ManyCallersAtOnceEachGetTheirOwnReplies)
{
    FakeDaemon daemon(json{
        {"17", {{{"fields", {{"url", "url"}}}}}},
        {"23", {{{"fields", {{"path", "path"}}}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    constexpr int kCallers = 8;
    constexpr int kRequests = 100;
    // Sized before the threads start and never resized, and each caller appends only to its own
    // element, so no lock is needed.
    std::vector<std::vector<std::string>> answers(kCallers);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int i = 0; i < kRequests; ++i) {
                try {
                    // Neighbouring callers ask for different things at the same step: at i = 0
                    // caller 0 wants "path" and caller 1 "url". A swapped reply therefore shows up
                    // as the wrong word.
                    answers[c].push_back((i + c) % 2 ? client.soundDownloadUrl(4).future.get()
                                                     : client.downloadProductInfoXml().future.get());
                } catch (const ploom::Exception& e) {
                    // A failure is stored as an answer, which keeps the indexes aligned and puts
                    // its text into the comparison below.
                    answers[c].push_back(e.what());
                }
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    for (int c = 0; c < kCallers; ++c) {
        ASSERT_EQ(answers[c].size(), std::size_t(kRequests));
        for (int i = 0; i < kRequests; ++i)
            EXPECT_EQ(answers[c][i], (i + c) % 2 ? "url" : "path") << "caller " << c << ", request " << i;
    }
    EXPECT_EQ(daemon.requests().size(), std::size_t(kCallers * kRequests));
}

TEST(PloomApplication, ALateReplyIsDroppedAndTheNextRequestGetsItsOwn)
{
    // The delays are fitted to a time-out of about a second. The first request gives up at about
    // 1000 ms and the second is sent then; the late reply comes at 1300 ms, and the second's own
    // at about 1600 ms, before its time-out.
    FakeDaemon daemon(json{
        {"15", {{{"delay_ms", 1300}, {"fields", {{"downloadPath", "late"}}}}}},
        {"23", {{{"delay_ms", 600}, {"fields", {{"path", "own"}}}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    auto late = client.getDownloadPath();
    EXPECT_EQ(failureOf(late), kTimeoutText);
    // The late reply arrives while this request waits.
    EXPECT_EQ(client.downloadProductInfoXml().future.get(), "own");
}

TEST(PloomApplication, CorruptBodiesFailTheirRequestOnly)
{
    FakeDaemon daemon(json{
        {"15", {{{"raw_hex", "ffffffff"}}, {{"raw_hex", "0a060a0218"}},
                   // get_download_path_response { download_path: "\xff" }
                   {{"raw_hex", "8201030a01ff"}}, {{"fields", {{"downloadPath", "fine"}}}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    // The names follow the order of the scripted replies. The fourth reply is a good one and shows
    // that the client still works.
    for (const char* name : {"random bytes", "truncated", "invalid UTF-8"}) {
        SCOPED_TRACE(name);
        auto task = client.getDownloadPath();
        EXPECT_EQ(failureOf(task), "ZMQMessenger::deserialize(): Incoming message is corrupt.");
    }
    EXPECT_EQ(client.getDownloadPath().future.get(), "fine");
}

TEST(PloomApplication, MalformedFramesAreDroppedWholeAndNeverRunIntoTheNextReply)
{
    FakeDaemon daemon(json{
        {"15", {{{"no_delimiter", true}}}},
        {"6", {{{"extra_frames", {"0a00", ""}}}}},
        {"11", {{{"no_body", true}}}},
        // Each good reply follows a malformed one closely.
        {"7", {{{"delay_ms", 20}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    auto noDelimiter = client.getDownloadPath();
    auto surplus = client.logout();
    auto noBody = client.getLoginUiCommand();
    // Once all three are logged, their undelayed malformed replies are sent ahead of the pings'
    // replies, which wait 20 ms. Both pings use the same entry, because the last reply of a list
    // repeats.
    ASSERT_TRUE(waitUntil([&] { return daemon.requests().size() == 3; }));
    EXPECT_TRUE(client.pingDaemon().future.get());
    EXPECT_TRUE(client.pingDaemon().future.get());
    EXPECT_EQ(failureOf(noDelimiter), kTimeoutText);
    EXPECT_EQ(failureOf(surplus), kTimeoutText);
    EXPECT_EQ(failureOf(noBody), kTimeoutText);
}

TEST(PloomApplication, AnOversizedReplyDropsTheConnectionAndTheNextRequestWorks)
{
    FakeDaemon daemon(json{
        {"15", {{{"raw_size", 17 * 1024 * 1024}}, {{"fields", {{"downloadPath", "fine"}}}}}},
    });
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    auto big = client.getDownloadPath();
    // The 17 MiB body must never reach deserialize(): the request ends with the time-out text, not
    // the one for a corrupt message.
    EXPECT_EQ(failureOf(big), kTimeoutText);
    EXPECT_EQ(client.getDownloadPath().future.get(), "fine");
}

TEST(PloomApplication, AStoppedDaemonGivesTheTimeOutAndNothingIsStarted)
{
    FakeDaemon daemon;
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    EXPECT_TRUE(client.pingDaemon().future.get());
    daemon.stop();
    const auto start = std::chrono::steady_clock::now();
    auto task = client.getDownloadPath();
    EXPECT_EQ(failureOf(task), kTimeoutText);
    // Shows that the request waited out its time instead of failing at once on the dead
    // connection.
    EXPECT_GE(since(start).count(), 950);
    EXPECT_FALSE(client.isDaemonInstalled());
    EXPECT_FALSE(client.pingDaemon().future.get());
}

TEST(PloomApplication, DroppingALogoutTaskWaitsForTheRequest)
{
    FakeDaemon daemon(json{{"6", {{{"delay_ms", 300}}}}});
    ploom::Application::Impl client(daemon.endpoint(), notInstalled());
    const auto start = std::chrono::steady_clock::now();
    // The returned Task is destroyed at the end of this statement, and that has to block until the
    // reply, which the daemon holds back for 300 ms.
    client.logout();
    EXPECT_GE(since(start).count(), 300);
    EXPECT_EQ(daemon.requests().size(), 1u);
}

TEST(PloomApplication, DestroyingTheClientWithoutADaemonReturnsPromptly)
{
    const std::string nobody = ploomtest::freeLoopbackEndpoint();
    {
        ploom::Application::Impl client(nobody, notInstalled());
        EXPECT_FALSE(client.pingDaemon().future.get()); // leaves a request queued towards nobody
        // Taken after the ping, so its time-out is not counted. Measured are the construction and
        // destruction of a second client that sends nothing, while the first still lives with its
        // request queued.
        const auto start = std::chrono::steady_clock::now();
        {
            ploom::Application::Impl unused(nobody, notInstalled());
        }
        EXPECT_LT(since(start).count(), 1000);
    }
}
