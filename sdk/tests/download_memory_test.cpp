/*
 * Downloads a 64 MiB file from the in-process service and checks that memory use stays far below
 * the file's size. The content comes from a formula, so writing and checking it need one mebibyte
 * at a time and no reference copy.
 */
#include "ServiceFixture.h"

#include "oslayer/HostPath.h"
#include "testsupport/ProcessMemory.h"

#include <fstream>
#include <sys/stat.h>

using namespace sdktest;

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t fileSize = 64 * mebibyte;

// The division keeps the pattern from repeating every 256 bytes: offsets 0 and 8192 give 0 and 2,
// so a misplaced block shows.
char byteAt(std::size_t offset)
{
    return static_cast<char>((offset * 131 + offset / 4093) & 0xFF);
}

bool writePattern(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk(mebibyte, '\0');
    for (std::size_t base = 0; base < fileSize; base += mebibyte) {
        for (std::size_t i = 0; i < mebibyte; ++i)
            chunk[i] = byteAt(base + i);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    return static_cast<bool>(out);
}

bool holdsPattern(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string chunk(mebibyte, '\0');
    for (std::size_t base = 0; base < fileSize; base += mebibyte) {
        if (!in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            return false;
        for (std::size_t i = 0; i < mebibyte; ++i) {
            if (chunk[i] != byteAt(base + i))
                return false;
        }
    }
    // The loop stops at exactly 64 MiB, so trailing bytes must be ruled out here.
    return in.peek() == std::char_traits<char>::eof();
}

} // namespace

class DownloadMemory : public ServiceFixture {
};

// Both ends of the transfer live in this process, so the bound covers the service's streaming too.
TEST_F(DownloadMemory, LargeBodyStreamsToDiskWithinAMemoryBound)
{
    const std::string folder = std::string(std::getenv("ZEL_SYSTEM_ROOT")) + "/client";
    ::mkdir(folder.c_str(), 0755);
    sdk::DownloadRequest request;
    request.filePath = zel::os::fromHostPath(folder) + "\\ProductHints.xml";

    // Warm up the task runtime and the service's threads with a small exchange first.
    EXPECT_EQ(failureOf([&] { boundedResult(client().download(request)); }).code, 3);
    // Written only now, so the warm-up request above finds no file and fails with code 3.
    ASSERT_TRUE(writePattern(hintsFile));

    zel::test::resetPeakResident();
    const long before = zel::test::residentKib();
    const sdk::DownloadResponse fetched = boundedResult(client().download(request), std::chrono::seconds(90));
    const long peak = zel::test::peakResidentKib();
    ASSERT_GT(before, 0);
    ASSERT_GT(peak, 0);

    EXPECT_EQ(fetched.size, fileSize);
    // KiB are turned into bytes and held to a quarter of the file, 16 MiB, which buffering the
    // whole body would exceed.
    EXPECT_LT((peak - before) * 1024, static_cast<long>(fileSize / 4)) << "peak grew by " << (peak - before) << " KiB";
    EXPECT_TRUE(holdsPattern(folder + "/ProductHints.xml"));
}
