/*
 * Checks that a file is accepted only when its size and its SHA-256 both match, and that unusable
 * input gives false rather than an error. The first test runs a table of small files, each row
 * differing from a good one in some respect; the second uses a file too large for one read block.
 */
#include "gp/Digest.h"
#include "gp/StreamDigest.h"

#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

using namespace ZEL::GP;
using zel::test::hostOf;
using zel::test::putFile;

namespace {

class FileMatchTest : public test::StartedLibrary {};

// SHA-256 of "abc" and of no bytes at all.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kNothing = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

} // namespace

TEST_F(FileMatchTest, SizeAndDigestMustBothMatch)
{
    putFile("C:\\data\\abc.bin", "abc");
    putFile("C:\\data\\empty.bin", "");
    putFile("C:\\data\\abcd.bin", "abcd");
    std::filesystem::create_directories(hostOf("C:\\data\\folder"));

    std::string upper = kAbc;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string wrongDigit = kAbc;
    // Index 63 is the last of the 64 digits, so a comparison that stops early would accept this
    // text.
    wrongDigit[63] = '4';
    std::string notHex = kAbc;
    // The length stays at 64, so it is the character itself that must be refused.
    notHex[10] = 'g';

    // For abcd.bin the digest fits its first 3 bytes, so hashing just the stated size would
    // wrongly match; the real size has to count. The folder row uses size 0 and the digest of
    // nothing, which would match if a folder passed for an empty file.
    const struct {
        const char* name;
        const char* file;
        std::uint64_t size;
        std::string digest;
        bool matches;
    } cases[] = {
        {"right file", "C:\\data\\abc.bin", 3, kAbc, true},
        {"digest in capitals", "C:\\data\\abc.bin", 3, upper, true},
        {"size too small", "C:\\data\\abc.bin", 2, kAbc, false},
        {"size too large", "C:\\data\\abc.bin", 4, kAbc, false},
        {"longer file, digest of its start", "C:\\data\\abcd.bin", 3, kAbc, false},
        {"wrong digest", "C:\\data\\abc.bin", 3, wrongDigit, false},
        {"digest of another file", "C:\\data\\abc.bin", 3, kNothing, false},
        {"digest text not hexadecimal", "C:\\data\\abc.bin", 3, notHex, false},
        {"digest text cut short", "C:\\data\\abc.bin", 3, kAbc.substr(0, 63), false},
        {"no digest", "C:\\data\\abc.bin", 3, "", false},
        {"missing file", "C:\\data\\missing.bin", 3, kAbc, false},
        {"empty file", "C:\\data\\empty.bin", 0, kNothing, true},
        {"empty file, wrong size", "C:\\data\\empty.bin", 3, kNothing, false},
        {"empty file, digest of other bytes", "C:\\data\\empty.bin", 0, kAbc, false},
        {"a folder", "C:\\data\\folder", 0, kNothing, false},
        {"a path with no host form", "\\\\server\\share\\abc.bin", 3, kAbc, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileMatchesSizeAndSha256(Path(c.file), c.size, c.digest), c.matches) << c.name;
}

TEST_F(FileMatchTest, ALargeFileIsReadToItsEnd)
{
    // More than one read block, with a difference only in its last byte.
    std::string bytes((3 << 20) + 17, 'x');
    putFile("C:\\data\\large.bin", bytes);
    // Taken from the first contents and kept for both checks.
    const std::string digest = digestHexOfText(bytes, DigestSha256);
    EXPECT_TRUE(fileMatchesSizeAndSha256(Path("C:\\data\\large.bin"), bytes.size(), digest));
    // The length stays at 3145745 bytes, so the size still matches and the digest alone must
    // reveal the change.
    bytes.back() = 'y';
    putFile("C:\\data\\large.bin", bytes);
    EXPECT_FALSE(fileMatchesSizeAndSha256(Path("C:\\data\\large.bin"), bytes.size(), digest));
}
