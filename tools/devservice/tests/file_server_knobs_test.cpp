// The file server's test knobs as the service's settings: a throttled body, one file served with a
// corrupted byte while the others stay intact, and the request log other processes read.
#include <devservice/DevService.h>
#include <devservice/FileServer.h>
#include <testsupport/TempDir.h>

#include "PlainGet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using devservice_test::Answer;

// `range` is the Range header's value, if any.
Answer get(int port, const std::string& path, const std::string& range = {})
{
    return devservice_test::plainGet(port, path, range.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Range: " + range});
}

std::vector<std::string> lines(const std::string& hostFile)
{
    std::ifstream in(hostFile);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

const std::string zip = "grainfield/Grainfield_2_1_0_14.zip";
const std::string iso = "lowtide/Lowtide_Player_1_3_0.iso";

} // namespace

TEST(FileServerKnobs, CorruptOneFileLogEveryRequestAndThrottle)
{
    zel::test::TempDir scratch;
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    options.corruptedFile = zip;
    options.filesRequestLog = scratch.file("requests.log");
    options.filesRateLimit = 256 * 1024;
    zel::devservice::DevService service(options);
    service.start();
    const int port = service.files().port();

    const struct {
        std::string file;
        bool corrupted;
    } rows[] = {{zip, true}, {iso, false}};
    std::vector<std::string> expectedLog;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string bytes = zel::test::readFile(service.filesFolder() + "/" + row.file);
        ASSERT_GT(bytes.size(), 1000u);
        const std::size_t middle = bytes.size() / 2;
        // A window around the middle, so that a corrupted byte is inside it.
        const std::string range = "bytes=" + std::to_string(middle - 8) + "-" + std::to_string(middle + 7);
        const Answer answer = get(port, "/" + row.file, range);
        expectedLog.push_back("GET /" + row.file + " 206 " + range);
        ASSERT_EQ(answer.status, 206);
        std::string expected = bytes.substr(middle - 8, 16);
        if (row.corrupted)
            expected[8] = static_cast<char>(expected[8] ^ 0xff);
        EXPECT_EQ(answer.body, expected);
    }

    // The throttle holds every body back: 128 KiB at 256 KiB a second take half a second at least.
    const auto started = std::chrono::steady_clock::now();
    const Answer slow = get(port, "/" + iso, "bytes=0-131071");
    EXPECT_EQ(slow.body.size(), 131072u);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(450));

    EXPECT_EQ(get(port, "/missing.bin").status, 404);

    expectedLog.push_back("GET /" + iso + " 206 bytes=0-131071");
    expectedLog.push_back("GET /missing.bin 404");
    EXPECT_EQ(lines(options.filesRequestLog), expectedLog);
    // The log in memory keeps the header as well.
    EXPECT_EQ(service.files().requests().at(2).range, "bytes=0-131071");
}

TEST(FileServerKnobs, AFileToCorruptThatIsNotServedStopsTheStart)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    options.corruptedFile = "grainfield/NoSuch.zip";
    zel::devservice::DevService service(options);
    EXPECT_THROW(service.start(), std::runtime_error);
}
