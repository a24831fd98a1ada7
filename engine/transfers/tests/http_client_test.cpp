/*
 * Tests the HTTP client and the development file server against each other, then the client alone
 * against servers that send scripted answers. Nearly every check goes through fetch, which makes
 * one request with a fresh client and returns the result code, the response and the collected
 * body. The code and the HTTP status are separate: a 404 arrives as status 404 with code 106.
 * Servers keep a log of what reached them, and tests use it to prove that a refused connection
 * carried no request.
 */
#include "support/Peers.h"

#include <devservice/FileServer.h>
#include <transfers/HTTPClient2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace transfers_test;
using zel::devservice::FileServer;
using ZEL::PX3::HTTPClient2;

namespace {

std::string systemRoot()
{
    const char* root = std::getenv("ZEL_SYSTEM_ROOT");
    return root ? root : ".";
}

// The outcome of one fetch. A code of 0 is success, and -1 stays only until get returns. The body
// holds whatever arrived, also when the transfer failed later.
struct Fetched {
    int code = -1;
    HTTPClient2::Response response;
    std::string body;
};

Fetched fetch(const std::string& url, HTTPClient2::Settings settings = {}, std::optional<std::uint64_t> from = {},
    std::string ifRange = {})
{
    // A timeout of exactly 30 seconds is taken as not chosen by the test and cut to 5, so a
    // hanging case fails sooner; other values are kept.
    if (settings.timeout == std::chrono::seconds(30))
        settings.timeout = std::chrono::seconds(5);
    HTTPClient2 client(settings);
    Fetched out;
    out.code = client.get({url, from, ifRange}, out.response, {}, [&](const char* data, std::size_t size) {
        out.body.append(data, size);
        return 0;
    });
    return out;
}

// Builds a complete answer whose Content-Length always fits the body. Each header passed in must
// end with its own line break, because the length line follows directly.
std::string answer(const std::string& status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// Gives each test a directory to serve, with a known file inside, a file beside it that must stay
// out of reach, and a link leading to that file. Tests call serve themselves, since the server's
// options differ.
class FileServing : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = systemRoot() + "/served";
        std::filesystem::create_directories(root + "/sub");
        content = randomBytes(300 * 1024 + 17);
        std::ofstream(root + "/sub/data.bin", std::ios::binary) << content;
        std::ofstream(systemRoot() + "/secret.txt") << "outside";
        // create_symlink throws if the name exists, so SetUp needs a root in which link.txt has
        // not been made yet.
        std::filesystem::create_symlink(systemRoot() + "/secret.txt", root + "/link.txt");
    }
    void serve(FileServer::Options options = {})
    {
        // Replaces whatever root the caller gave, which is why tests can leave that field empty.
        options.root = root;
        server = std::make_unique<FileServer>(options);
        server->start();
    }

    std::string root;
    std::string content;
    std::unique_ptr<FileServer> server;
};

TEST_F(FileServing, RangesAndValidators)
{
    serve();
    const std::string url = server->urlOf("sub/data.bin");
    const Fetched whole = fetch(url);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(whole.response.status, 200);
    EXPECT_EQ(whole.body, content);
    const std::string etag = whole.response.header("etag");
    const std::string modified = whole.response.header("last-modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    struct Case {
        std::optional<std::uint64_t> from;
        std::string ifRange;
        int status;
        std::uint64_t bodyStart;
    };
    // Without a validator, or with a matching tag or date, the range is honoured. The content has
    // 307217 bytes, so 307216 asks for the last byte alone, and 307217 lies just past the end and
    // gets 416.
    const Case cases[] = {
        {1000, "", 206, 1000},
        {1000, etag, 206, 1000},
        {1000, modified, 206, 1000},
        {1000, "\"other\"", 200, 0}, // the file changed: the whole of it
        {content.size() - 1, etag, 206, content.size() - 1},
        {content.size(), etag, 416, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifRange + " from " + std::to_string(*c.from));
        const Fetched got = fetch(url, {}, c.from, c.ifRange);
        EXPECT_EQ(got.response.status, c.status);
        EXPECT_EQ(got.code, c.status == 416 ? 106 : 0);
        if (c.status != 416) {
            EXPECT_EQ(got.body, content.substr(c.bodyStart));
        }
    }
    // The server logs the requested start even when it could not satisfy the range.
    EXPECT_EQ(server->requests().back().rangeStart, content.size());
}

TEST_F(FileServing, NothingAboveTheRootIsServed)
{
    serve();
    // Tries plain and percent-encoded parent steps, a link out of the root, a directory and a
    // missing file. All get the same empty 404, so the answer does not reveal which of them exist.
    for (const std::string path : {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/link.txt",
             "/sub", "/missing.bin"}) {
        SCOPED_TRACE(path);
        const Fetched got = fetch(server->baseUrl() + path);
        EXPECT_EQ(got.code, 106);
        EXPECT_EQ(got.response.status, 404);
        EXPECT_EQ(got.body, "");
    }
}

TEST_F(FileServing, ControlShapesTheAnswers)
{
    serve();
    const std::string url = server->urlOf("sub/data.bin");

    server->refuseRanges(true);
    Fetched got = fetch(url, {}, 100);
    EXPECT_EQ(got.response.status, 200);
    EXPECT_EQ(got.body, content);
    server->refuseRanges(false);

    server->dropAfter(5000);
    got = fetch(url);
    EXPECT_EQ(got.code, 104);
    // The bytes received before the break are still handed over, which is what makes resuming
    // possible.
    EXPECT_EQ(got.body, content.substr(0, 5000));
    EXPECT_EQ(fetch(url).body, content); // once only

    server->corruptByteAt(4321);
    got = fetch(url, {}, 4000);
    EXPECT_EQ(got.body.size(), content.size() - 4000);
    EXPECT_NE(got.body, content.substr(4000));
    // The damaged position counts from the start of the file, not of the answer: 4321 - 4000 =
    // 321. Every bit of that byte is flipped.
    EXPECT_EQ(got.body[321], static_cast<char>(content[4321] ^ 0xff));
    server->corruptByteAt(std::nullopt);

    server->forceStatus(503);
    EXPECT_EQ(fetch(url).response.status, 503);
    server->forceStatus(0);

    server->setRateLimit(200 * 1024);
    const auto started = std::chrono::steady_clock::now();
    got = fetch(url, {}, content.size() - 40 * 1024);
    EXPECT_EQ(got.body, content.substr(content.size() - 40 * 1024));
    // 40 KiB at 200 KiB a second take about 200 ms; the bound of 150 leaves some slack.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));

    const auto log = server->requests();
    // Six fetches so far: refused range, drop, full repeat, corrupted byte, forced 503 and limited
    // rate. The indexes below follow that order, with the 503 at 4.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].rangeStart, 100u);
    EXPECT_EQ(log[1].rangeStart, std::nullopt);
    EXPECT_EQ(log[4].status, 503);
}

TEST_F(FileServing, TlsWithATestCa)
{
    const TestPki pki;
    ASSERT_TRUE(pki.ok);
    serve({"", 0, pki.certificateFile, pki.keyFile});
    HTTPClient2::Settings trusted;
    trusted.extraCaFile = zel::os::fromHostPath(pki.caFile);
    const Fetched good = fetch(server->urlOf("sub/data.bin"), trusted);
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.body, content);

    // Unknown CA, and a name the certificate does not carry: refused before any request.
    const Fetched untrusted = fetch(server->urlOf("sub/data.bin"));
    EXPECT_EQ(untrusted.code, 103);
    const Fetched wrongName =
        fetch("https://localhost:" + std::to_string(server->port()) + "/sub/data.bin", trusted);
    EXPECT_EQ(wrongName.code, 103);
    // Only the first fetch reached the server as a request; both refusals ended in the handshake.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(FileServing, ProxyTunnelsHttpsAndForwardsHttp)
{
    const TestPki pki;
    ASSERT_TRUE(pki.ok);
    // A second server offers the same directory over plain http, so one proxy can be tried with
    // both schemes.
    FileServer plain({root, 0, {}, {}});
    plain.start();
    serve({"", 0, pki.certificateFile, pki.keyFile});
    TestProxy proxy("joe:s3cret");

    HTTPClient2::Settings settings;
    settings.extraCaFile = zel::os::fromHostPath(pki.caFile);
    settings.proxyHost = "joe:s3cret@127.0.0.1";
    settings.proxyPort = proxy.port();
    EXPECT_EQ(fetch(server->urlOf("sub/data.bin"), settings).body, content);
    EXPECT_EQ(fetch(plain.urlOf("sub/data.bin"), settings).body, content);
    const auto heads = proxy.heads();
    ASSERT_EQ(heads.size(), 2u);
    // For https the proxy sees only a CONNECT with host and port. For plain http, below, it gets a
    // GET with the full address. Searching with rfind from position 0 tests for a prefix.
    EXPECT_EQ(heads[0].rfind("CONNECT 127.0.0.1:" + std::to_string(server->port()) + " HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(heads[1].rfind("GET " + plain.urlOf("sub/data.bin") + " HTTP/1.1\r\n", 0), 0u);
    for (const auto& head : heads)
        EXPECT_NE(head.find("Proxy-Authorization: Basic " + base64("joe:s3cret")), std::string::npos);

    settings.proxyHost = "joe:wrong@127.0.0.1";
    EXPECT_EQ(fetch(server->urlOf("sub/data.bin"), settings).code, 110);
    EXPECT_EQ(fetch(plain.urlOf("sub/data.bin"), settings).code, 110);

    // This proxy asks for no credentials but refuses the request, which gives 109 as opposed to
    // 110 for wrong credentials.
    TestProxy refusing({}, true);
    settings.proxyHost = "127.0.0.1";
    settings.proxyPort = refusing.port();
    EXPECT_EQ(fetch(server->urlOf("sub/data.bin"), settings).code, 109);
    // Still the one request from the first fetch: nothing reached the server past a refusing
    // proxy.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST(HttpClient, ChunkedAndUndelimitedBodies)
{
    ScriptedServer server([](const std::string& head) -> std::string {
        // Pieces of 5, 1 and 6 bytes make "hello, world". The extension after the second size and
        // the trailer after the last chunk must not show up in the body.
        if (head.rfind("GET /chunked ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;ext=1\r\n,\r\n"
                   "6\r\n world\r\n0\r\nTrailer: x\r\n\r\n";
        if (head.rfind("GET /bad-chunk ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n";
        if (head.rfind("GET /short ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
        if (head.rfind("GET /short-chunk ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n9\r\nwor";
        if (head.rfind("GET /huge-head ", 0) == 0)
            return "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(70 * 1024, 'a') + "\r\nContent-Length: 0\r\n\r\n";
        // With neither a length nor chunks, the body lasts until the connection closes, so closing
        // counts as success here.
        return "HTTP/1.1 200 OK\r\n\r\nto the end";
    });
    struct Case {
        const char* path;
        int code;
        const char* body;
    };
    // A body cut short gives 104 and keeps what came: 3 of 10 bytes, or "hello" plus 3 of the 9
    // promised. A chunk size that is not hex, or a header of 70 KiB, gives 106 and no body.
    for (const Case& c : {Case{"/chunked", 0, "hello, world"}, Case{"/bad-chunk", 106, ""}, Case{"/short", 104, "abc"},
             Case{"/short-chunk", 104, "hellowor"}, Case{"/huge-head", 106, ""},
             Case{"/plain", 0, "to the end"}}) {
        SCOPED_TRACE(c.path);
        const Fetched got = fetch(server.url(c.path));
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.body, c.body);
    }
}

TEST(HttpClient, Redirects)
{
    // Declared ahead of the server whose handler refers to it, and filled in before the first
    // fetch, so the handler never finds it empty.
    std::unique_ptr<ScriptedServer> other;
    ScriptedServer server([&](const std::string& head) -> std::string {
        // Takes the path from the request line: it starts after "GET " and runs to the next space.
        const std::string path = head.substr(4, head.find(' ', 4) - 4);
        if (path == "/dir/relative")
            return answer("302 Found", "Location: target?x=1\r\n", "");
        if (path.rfind("/hop/", 0) == 0) {
            // Counts down to 0 and then leads to the target, so /hop/9 makes nine steps among the
            // hops and one more to the target, ten in all. That is the most the client follows.
            const int left = std::atoi(path.c_str() + 5);
            return answer("301 Moved", left == 0 ? "Location: /dir/target\r\n" : "Location: /hop/" + std::to_string(left - 1) + "\r\n", "");
        }
        if (path == "/elsewhere")
            return answer("307 Temporary", "Location: " + other->url("/dir/target").replace(7, 9, "localhost") + "\r\n", "");
        if (path.rfind("/dir/target", 0) == 0)
            return answer("200 OK", "", "arrived");
        return answer("404 Not Found", "", "");
    });
    other = std::make_unique<ScriptedServer>([](const std::string&) { return answer("200 OK", "", "other host"); });

    Fetched got = fetch(server.url("/dir/relative"));
    EXPECT_EQ(got.body, "arrived");
    EXPECT_EQ(got.response.url.target, "/dir/target?x=1");
    EXPECT_EQ(fetch(server.url("/hop/9")).body, "arrived"); // 10 redirects
    EXPECT_EQ(fetch(server.url("/hop/10")).code, 107); // 11
    EXPECT_EQ(fetch(server.url("/nothing")).code, 106);

    // The address's credentials go to its own host only.
    const std::string withUser = server.url("/elsewhere").replace(7, 0, "ann:pw@");
    got = fetch(withUser);
    EXPECT_EQ(got.body, "other host");
    EXPECT_NE(server.heads().back().find("Authorization: Basic " + base64("ann:pw")), std::string::npos);
    EXPECT_EQ(other->heads().back().find("Authorization"), std::string::npos);
}

TEST(HttpClient, HttpsNeverRedirectsToHttp)
{
    const TestPki pki;
    ASSERT_TRUE(pki.ok);
    ScriptedServer plain([](const std::string&) { return answer("200 OK", "", "insecure"); });
    ScriptedServer secure(
        [&](const std::string& head) {
            if (head.rfind("GET /same ", 0) == 0)
                return answer("200 OK", "", "secure");
            // A location without a scheme stays on https and is followed; any path but these two
            // leads to the plain server.
            if (head.rfind("GET /up ", 0) == 0)
                return answer("302 Found", "Location: /same\r\n", "");
            return answer("302 Found", "Location: " + plain.url("/x") + "\r\n", "");
        },
        &pki);
    HTTPClient2::Settings settings;
    settings.extraCaFile = zel::os::fromHostPath(pki.caFile);
    EXPECT_EQ(fetch(secure.url("/up"), settings).body, "secure");
    EXPECT_EQ(fetch(secure.url("/down"), settings).code, 108);
    // Code 108 must come before connecting: the plain server has heard nothing.
    EXPECT_TRUE(plain.heads().empty());
}

TEST(HttpClient, ConnectionFailuresAndTimeOut)
{
    ScriptedServer silent([](const std::string&) { return std::string(); });
    HTTPClient2::Settings quick;
    quick.timeout = std::chrono::milliseconds(300);
    // The connection succeeds but no answer comes, so the 300 ms run out.
    EXPECT_EQ(fetch(silent.url("/"), quick).code, 105);

    // The inner block ends the server and leaves a port number nobody listens on, so connecting
    // there is refused with 102.
    int closedPort;
    {
        ScriptedServer gone([](const std::string&) { return std::string(); });
        closedPort = gone.port();
    }
    EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(closedPort) + "/").code, 102);
    EXPECT_EQ(fetch("ftp://127.0.0.1/x").code, 113);
    // A label longer than 63 characters is refused by the resolver itself: no query leaves the machine.
    EXPECT_EQ(fetch("http://" + std::string(64, 'a') + ".invalid/x").code, 101);
}
