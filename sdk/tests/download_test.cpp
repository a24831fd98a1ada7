/*
 * Checks file downloads end to end: a client fetches the hints file from a local service, and the
 * tests compare the response, the recorded request headers and the folder on disk. They arrange
 * the served side by writing or removing hintsFile or by setting canned replies, and the receiving
 * side through target. A recurring rule is that no partial file is left beside the expected one,
 * and that a failed or unchanged download does not touch the existing copy.
 */
#include "ServiceFixture.h"

#include "sdk/ApiException.h"

#include "oslayer/HostPath.h"
#include "testsupport/TempDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

using namespace sdktest;
using zel::test::readFile;
using zel::test::writeFile;

namespace {

/// Bytes a text-mode write or a decoder would change.
const std::string binaryContent = std::string("<hints>\r\n\n\0\x1f\x8b\xff</hints>\n", 22);

// A folder that cannot be opened gives an empty set, the same as an empty folder.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

timespec modificationTime(const std::string& hostPath)
{
    struct stat info {};
    ::stat(hostPath.c_str(), &info);
    return info.st_mtim;
}

/// A status 200 body that is not a server error, so only the download handling can refuse it.
dev::Reply cannedReply(int status)
{
    dev::Reply reply;
    reply.status = status;
    const std::string text = "{\"error\": \"no\"}";
    reply.body.assign(text.begin(), text.end());
    reply.contentType = "application/json";
    return reply;
}

// Keeps the ApiException type so that tests can read errorId and fieldErrors. Other exception
// types pass through, and the placeholder lets the caller's checks run on after a recorded
// failure.
sdk::ApiException downloadFailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const sdk::ApiException& e) {
        return e;
    }
    ADD_FAILURE() << "no ApiException was thrown";
    return sdk::ApiException("none", "none", 0, nullptr);
}

} // namespace

class Download : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        folder = std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/client";
        ::mkdir(folder.c_str(), 0755);
        // The SDK gets the Windows spelling of the folder, while the checks reach the same file
        // through the host path in target.
        windowsFolder = zel::os::fromHostPath(folder);
        target = folder + "/ProductHints.xml";
    }

    // With the defaults the request is a plain first download: no If-None-Match and no
    // Accept-Encoding header is sent.
    sdk::DownloadRequest request(std::string eTag = {}, std::int32_t compression = 0) const
    {
        sdk::DownloadRequest r;
        r.filePath = windowsFolder + "\\ProductHints.xml";
        r.eTag = std::move(eTag);
        r.compression = compression;
        return r;
    }

    std::string header(const char* name) const { return ServiceFixture::header(dev::endpoint::productHints, name); }

    std::string folder;
    std::string windowsFolder;
    std::string target;
};

// One file passes through three states: new to the client, unchanged on the service, then removed
// from it. The tag from the first reply goes into the second and third requests.
TEST_F(Download, ChangedThenUnchangedThenGone)
{
    ASSERT_TRUE(writeFile(hintsFile, binaryContent));

    const sdk::DownloadResponse fetched = boundedResult(client().download(request()));
    EXPECT_EQ(fetched.status, sdk::DownloadResponse::Downloaded);
    EXPECT_EQ(fetched.filePath, windowsFolder + "\\ProductHints.xml");
    EXPECT_FALSE(fetched.eTag.empty());
    EXPECT_EQ(fetched.contentType, "application/xml");
    EXPECT_EQ(fetched.contentLength, binaryContent.size());
    EXPECT_EQ(fetched.size, binaryContent.size());
    EXPECT_EQ(readFile(target), binaryContent);
    // No token, no protocol-buffer headers, no API version, no tag for a first copy.
    auto first = service->control().lastRequest(dev::endpoint::productHints);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->method, "GET");
    EXPECT_EQ(first->path, "/static/phints");
    for (const char* absent : {"authorization", "accept", "content-type", "if-none-match"})
        EXPECT_EQ(header(absent), "<absent>") << absent;
    EXPECT_EQ(header("user-agent"), "Orvane/2.3.0");
    EXPECT_EQ(header("accept-language"), "en");

    const timespec written = modificationTime(target);
    sdk::DownloadRequest again = request(fetched.eTag);
    // The forward slash tells the two outcomes apart: an unchanged file comes back with the
    // caller's own spelling, while a downloaded one is reported with a backslash.
    again.filePath = windowsFolder + "/ProductHints.xml";
    const sdk::DownloadResponse unchanged = boundedResult(client().download(again));
    EXPECT_EQ(header("if-none-match"), fetched.eTag);
    EXPECT_EQ(unchanged.status, sdk::DownloadResponse::NotModified);
    EXPECT_EQ(unchanged.filePath, again.filePath);
    EXPECT_EQ(unchanged.eTag, "");
    EXPECT_EQ(unchanged.contentType, "");
    EXPECT_EQ(unchanged.contentLength, 0u);
    EXPECT_EQ(unchanged.size, 0u);
    EXPECT_EQ(readFile(target), binaryContent);
    const timespec after = modificationTime(target);
    // A rewrite with the same bytes would pass the content check, so the modification time is
    // compared down to the nanosecond.
    EXPECT_TRUE(after.tv_sec == written.tv_sec && after.tv_nsec == written.tv_nsec);

    ::unlink(hintsFile.c_str());
    // A file missing on the service is an error even when a tag is sent, and the copy on disk
    // survives it.
    sdk::Exception gone = failureOf([&] { boundedResult(client().download(request(fetched.eTag))); });
    EXPECT_EQ(gone.code, 3);
    EXPECT_EQ(readFile(target), binaryContent);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"ProductHints.xml"});
}

TEST_F(Download, NewCopyReplacesTheOldOneUnderItsName)
{
    struct Case {
        const char* name;
        std::string served;
    };
    const Case cases[] = {
        {"ShorterFile", "<new/>"},
        {"EmptyBody", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old copy is longer than both new ones, at 4096 bytes against 6 and 0, so a write
        // that did not cut the file would leave a tail of it.
        ASSERT_TRUE(writeFile(target, std::string(4096, 'o')));
        ASSERT_TRUE(writeFile(hintsFile, c.served));
        sdk::DownloadRequest r = request();
        r.filePath = windowsFolder + "/ProductHints.xml";
        const sdk::DownloadResponse fetched = boundedResult(client().download(r));
        EXPECT_EQ(fetched.status, sdk::DownloadResponse::Downloaded);
        EXPECT_EQ(fetched.filePath, windowsFolder + "\\ProductHints.xml");
        EXPECT_EQ(fetched.size, c.served.size());
        EXPECT_EQ(readFile(target), c.served);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"ProductHints.xml"});
    }
}

TEST_F(Download, FolderThatDoesNotExistIsNotCreated)
{
    ASSERT_TRUE(writeFile(hintsFile, binaryContent));
    sdk::DownloadRequest r = request();
    r.filePath = windowsFolder + "/missing/ProductHints.xml";
    const sdk::ApiException e = downloadFailureOf([&] { boundedResult(client().download(r)); });
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.errorId, "download_error");
    // The message gives the path with backslashes, though the request used forward slashes.
    EXPECT_EQ(e.errorMessage, "Could not open file: " + windowsFolder + "\\missing\\ProductHints.xml");
    EXPECT_EQ(e.developerError, 1);
    EXPECT_EQ(e.fieldErrors, nullptr);
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST_F(Download, FailedDownloadLeavesTheOldCopyAlone)
{
    struct Case {
        const char* name;
        std::function<void(dev::DevService&)> arrange;
        bool cancel;
        int code;
    };
    // The first three cases are replies the client refuses with code 3, even the 2xx status 203;
    // the last is cancelled by the caller and gives 10.
    const Case cases[] = {
        {"ServerError", [](dev::DevService& s) { s.control().setCannedReply(dev::endpoint::productHints, cannedReply(500)); },
            false, 3},
        {"ForbiddenWithAnErrorBody",
            [](dev::DevService& s) { s.control().setCannedReply(dev::endpoint::productHints, cannedReply(403)); }, false, 3},
        {"OtherSuccessStatus",
            [](dev::DevService& s) { s.control().setCannedReply(dev::endpoint::productHints, cannedReply(203)); }, false, 3},
        {"CancelledWhileWaitingForTheReply",
            [](dev::DevService& s) { s.control().delayReplies(dev::endpoint::productHints, std::chrono::seconds(3)); }, true,
            10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once; running it again replaces the service, so one case's
        // canned reply or delay does not reach the next.
        SetUp();
        ASSERT_TRUE(writeFile(target, "old copy"));
        ASSERT_TRUE(writeFile(hintsFile, binaryContent));
        c.arrange(*service);
        auto task = client().download(request());
        if (c.cancel) {
            // Cancelling waits until the service has counted the request, so it lands inside the
            // three-second delay and not before sending.
            ASSERT_TRUE(waitUntil([&] { return service->callCount(dev::endpoint::productHints) == 1; }));
            task->cancel();
        }
        EXPECT_EQ(failureOf([&] { boundedResult(task); }).code, c.code);
        EXPECT_EQ(readFile(target), "old copy");
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"ProductHints.xml"});
    }
}

TEST_F(Download, EntityTagIsSentOnlyWhenItIsOneHeaderLine)
{
    struct Case {
        const char* name;
        std::string eTag;
        std::string sent;
    };
    // A line break inside the tag would start a second header, so such a tag is left out whole and
    // the download goes ahead as if there were none.
    const Case cases[] = {
        {"Weak", "W/\"x-1\"", "W/\"x-1\""},
        {"WithLineFeed", "\"x\"\nX-Injected: 1", "<absent>"},
        {"WithCarriageReturn", "\"x\"\rX-Injected: 1", "<absent>"},
    };
    ASSERT_TRUE(writeFile(hintsFile, binaryContent));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boundedResult(client().download(request(c.eTag))).status, sdk::DownloadResponse::Downloaded);
        EXPECT_EQ(header("if-none-match"), c.sent);
        EXPECT_EQ(header("x-injected"), "<absent>");
    }
}

TEST_F(Download, CompressedResponseIsWrittenInflated)
{
    std::string text;
    // The lines differ only in the number, 90890 bytes in all, so gzip easily gets below the
    // quarter checked later, 22722.
    for (int i = 0; i < 4000; ++i)
        text += "<product upid=\"" + std::to_string(i) + "\"/>\n";
    ASSERT_TRUE(writeFile(hintsFile, text));

    const sdk::DownloadResponse plain = boundedResult(client().download(request()));
    EXPECT_EQ(header("accept-encoding"), "<absent>");
    EXPECT_EQ(plain.contentLength, text.size());

    const sdk::DownloadResponse compressed = boundedResult(client().download(request({}, 1)));
    EXPECT_NE(header("accept-encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(compressed.status, sdk::DownloadResponse::Downloaded);
    // contentLength is the compressed size sent by the service, while size counts the inflated
    // bytes on disk.
    EXPECT_LT(compressed.contentLength, text.size() / 4);
    EXPECT_EQ(compressed.size, text.size());
    EXPECT_EQ(readFile(target), text);

    EXPECT_EQ(boundedResult(client().download(request(compressed.eTag, 1))).status,
        sdk::DownloadResponse::NotModified);
}
