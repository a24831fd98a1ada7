/*
 * Checks that the version of a Windows program file is read correctly, and that damaged input
 * gives no version instead of a crash. Each test builds a file image in memory, writes it below
 * drive C and asks fileVersion for the result. Good images come first, then images with one chosen
 * defect, and last cut and randomly changed copies of a good one.
 */
#include "oslayer/FileVersion.h"
#include "oslayer/HostPath.h"

#include <testsupport/PeWriter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using zel::os::fileVersion;
using zel::test::PeDefect;
using zel::test::PeOptions;
using zel::test::PeVersion;

namespace {

// A path without a host form becomes an empty string, so callers must pass paths on a mapped
// drive.
std::string host(const std::string& windowsText) { return zel::os::toHostPath(windowsText).value_or(""); }

// Makes the parent folders first. Opening the stream truncates an existing file, so the tests can
// reuse one name without keeping the tail of a longer image.
void writeBytes(const std::string& windowsText, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(host(windowsText)).parent_path());
    std::ofstream out(host(windowsText), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FileVersion, ReadsTheFixedVersionOfBothFormats)
{
    // 65535 is the largest value of a 16-bit part and would show a sign or width mistake. The last
    // case adds 4 MiB of code, so the version lies far from the start of the file.
    const struct {
        bool pe32Plus;
        PeVersion version;
        std::size_t codeBytes;
    } cases[] = {{true, {4, 2, 0, 1}, 0}, {false, {1, 10, 65535, 7}, 0}, {true, {65535, 0, 3, 65535}, 4 << 20}};
    for (const auto& c : cases) {
        PeOptions options;
        options.pe32Plus = c.pe32Plus;
        options.codeBytes = c.codeBytes;
        writeBytes("C:\\Bin\\plugin.dll", zel::test::makePeFile(c.version, options));
        const auto version = fileVersion("C:\\Bin\\plugin.dll");
        ASSERT_TRUE(version) << c.pe32Plus;
        EXPECT_EQ(version->major, c.version.major);
        EXPECT_EQ(version->minor, c.version.minor);
        EXPECT_EQ(version->patch, c.version.patch);
        EXPECT_EQ(version->build, c.version.build);
    }
}

TEST(FileVersion, BrokenFilesHaveNoVersion)
{
    // Each defect is tried alone in an otherwise normal image, so a failure names the one check
    // that let it through.
    for (PeDefect defect : {PeDefect::NoVersionResource, PeDefect::BadFixedSignature, PeDefect::VersionBlockTooLong,
             PeDefect::LoopingTree, PeDefect::DataPastEnd, PeDefect::TruncatedHeaders, PeDefect::NotPe}) {
        PeOptions options;
        options.defect = defect;
        writeBytes("C:\\Bin\\broken.dll", zel::test::makePeFile({1, 2, 3, 4}, options));
        EXPECT_FALSE(fileVersion("C:\\Bin\\broken.dll")) << static_cast<int>(defect);
    }
    writeBytes("C:\\Bin\\empty.dll", {});
    // Starts with the right two letters but ends long before a full header, so the signature alone
    // must not be enough.
    writeBytes("C:\\Bin\\text.dll", {'M', 'Z', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'P', 'E'});
    std::filesystem::create_directories(host("C:\\Bin\\folder.dll"));
    // The last two have nothing to open: one file does not exist and the other path has no host
    // form.
    for (const char* path : {"C:\\Bin\\empty.dll", "C:\\Bin\\text.dll", "C:\\Bin\\folder.dll", "C:\\Bin\\missing.dll", "\\\\server\\share\\a.dll"})
        EXPECT_FALSE(fileVersion(path)) << path;
}

TEST(FileVersion, CutsAndFlippedBytesNeverReadPastTheFile)
{
    const auto good = zel::test::makePeFile({3, 1, 4, 1});
    // The version resource lies in the last section (raw data padded to 0x200 bytes): every cut
    // before that section's end but for its padding loses it.
    for (std::size_t length = 0; length + 0x200 <= good.size(); length += 97) {
        writeBytes("C:\\Bin\\cut.dll", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(fileVersion("C:\\Bin\\cut.dll")) << length;
    }
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Up to four bytes change; positions may repeat and a new value may equal the old one. A
        // version may therefore still be found, and either outcome is accepted.
        for (int flips = 0; flips < 4; ++flips)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        writeBytes("C:\\Bin\\flipped.dll", bytes);
        const auto version = fileVersion("C:\\Bin\\flipped.dll"); // answers or refuses, never crashes
        if (version) {
            EXPECT_LE(version->major, 65535);
        }
    }
}

} // namespace
