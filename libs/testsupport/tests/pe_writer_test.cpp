/*
 * Checks the PE file writer from two sides. The parameterised test writes a file to a temporary
 * folder and has objdump parse it, while the other tests search the bytes of an image built in
 * memory, for the version numbers and for the effect of each requested defect.
 */
#include "testsupport/PeWriter.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What binutils makes of a file: an outside reader, so the writer cannot only agree with itself.
std::string objdumpHeaders(const std::string& path)
{
    std::string output;
    FILE* pipe = ::popen(("objdump -p '" + path + "' 2>&1").c_str(), "r");
    // Without a pipe the text stays empty, so the searches in the caller fail instead of passing
    // unnoticed.
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

struct Layout {
    bool pe32Plus;
    std::size_t codeBytes;
    const char* format;
};

class PeWriterLayout : public testing::TestWithParam<Layout> {};

TEST_P(PeWriterLayout, OutsideReaderFindsTheVersionLeaf)
{
    zel::test::TempDir dir;
    zel::test::PeOptions options;
    options.pe32Plus = GetParam().pe32Plus;
    options.codeBytes = GetParam().codeBytes;
    const std::string path = dir.file("Bin/Product.exe");
    // Stops here on failure, since objdump would have no file to read.
    ASSERT_TRUE(zel::test::writePeFile(path, {4, 2, 0, 1}, options));

    const std::string headers = objdumpHeaders(path);
    EXPECT_NE(headers.find(GetParam().format), std::string::npos) << headers;
    EXPECT_NE(headers.find("Entry: ID: 0x000010"), std::string::npos) << headers; // RT_VERSION
    EXPECT_NE(headers.find("Leaf: Addr:"), std::string::npos) << headers;
}

INSTANTIATE_TEST_SUITE_P(Formats, PeWriterLayout,
    testing::Values(Layout{true, 0, "file format pei-x86-64"},
        Layout{false, 0, "file format pei-i386"},
        Layout{true, 70000, "file format pei-x86-64"}));

TEST(PeWriter, FixedFileInfoHoldsTheVersionNumbers)
{
    const std::vector<std::uint8_t> bytes = zel::test::makePeFile({0x0102, 0x0304, 0x0506, 0x0708});
    // Little-endian dwords: signature 0xFEEF04BD, structure version 0x00010000, then two version
    // numbers per dword with the first in the high half, so 0x0102 and 0x0304 form 0x01020304,
    // stored as 04 03 02 01.
    const std::uint8_t expected[] = {0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00,
        0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05};
    // Built from iterators, so the zero bytes of the image and the pattern take part in the
    // search.
    const std::string haystack(bytes.begin(), bytes.end());
    EXPECT_NE(haystack.find(std::string(std::begin(expected), std::end(expected))), std::string::npos);
}

TEST(PeWriter, DefectsBreakWhatTheyName)
{
    zel::test::PeOptions notPe;
    notPe.defect = zel::test::PeDefect::NotPe;
    const auto bytes = zel::test::makePeFile({1, 0, 0, 0}, notPe);
    EXPECT_EQ(std::string(bytes.begin() + 0x40, bytes.begin() + 0x42), "XX");

    zel::test::PeOptions truncated;
    truncated.defect = zel::test::PeDefect::TruncatedHeaders;
    EXPECT_LT(zel::test::makePeFile({1, 0, 0, 0}, truncated).size(), 0x200u);

    zel::test::PeOptions signature;
    signature.defect = zel::test::PeDefect::BadFixedSignature;
    const auto unsigned_ = zel::test::makePeFile({1, 0, 0, 0}, signature);
    const std::string text(unsigned_.begin(), unsigned_.end());
    // The signature must be absent from the whole image; the literal holds no zero byte, so all
    // four bytes are compared.
    EXPECT_EQ(text.find("\xBD\x04\xEF\xFE"), std::string::npos);
}

} // namespace
