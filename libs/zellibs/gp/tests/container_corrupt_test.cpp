/*
 * Damages the bytes of a well-formed container and checks that the reader refuses them instead of
 * running past the file or a field. Each test takes the image from good(), cuts or overwrites it,
 * stores it with putFile() and opens it again, either as a stream on item "b" or as a whole
 * container.
 */
#include "gp/FileContainerStorage.h"
#include "gp/FileStream.h"

#include "support/ContainerWriter.h"
#include "support/StartedLibrary.h"
#include "support/StoragePaths.h"

#include <gtest/gtest.h>

using namespace ZEL::GP;
using zel::test::filePath;
using zel::test::putFile;

namespace {

class CorruptContainer : public test::StartedLibrary {
protected:
    static std::string good()
    {
        zel::test::ContainerSpec spec;
        spec.name = "C";
        spec.metadata = "0123456789";
        spec.sections = {{{{"a", 1, 0, "alpha"}, {"b", 2, 0, "bravo"}}, true}};
        return zel::test::buildContainer(spec);
    }
    // Overwrites four bytes, lowest first, so 0x7FFFFFFF becomes FF FF FF 7F. The length of the
    // image stays the same, and at + 3 must lie inside it.
    static void put32(std::string& s, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s[at + i] = char(v >> (8 * i));
    }
};

} // namespace

TEST_F(CorruptContainer, TruncatedFilesFailWithoutCrashing)
{
    const std::string bytes = good();
    // 10 and 255 fall inside the 256-byte name block, 300 inside the part block (266 to 521), and
    // the later cuts at or after the section start at 522. The last one loses just three bytes.
    for (std::size_t cut : {std::size_t(10), std::size_t(255), std::size_t(300), std::size_t(600), std::size_t(700),
             std::size_t(800), bytes.size() - 3}) {
        putFile("C:\\t.ctr", bytes.substr(0, cut));
        FileStream stream;
        EXPECT_FALSE(stream.open(filePath("C:\\t.ctr<b"), OpenRead, LockNone)) << "cut at " << cut;
    }
}

TEST_F(CorruptContainer, CountsAndLengthsBeyondTheFileAreRefused)
{
    // Offsets: name block 0, metadata 256, part block 266, section block 522.
    const std::size_t section = 256 + 10 + 256;
    // With section at 522, the fields lie at 538 (item count), 550 (data length), 410 (part count)
    // and 530 (marker). One field is changed per case, on a fresh image.
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"item count", section + 16, 0x7FFFFFFF},
        {"data length", section + 28, 0x7FFFFFFF},
        {"part count", 256 + 10 + 144, 0xFFFFFFFF},
        {"section marker", section + 8, 0},
    };
    for (const auto& c : cases) {
        std::string bytes = good();
        put32(bytes, c.at, c.value);
        putFile("C:\\c.ctr", bytes);
        FileStream stream;
        EXPECT_FALSE(stream.open(filePath("C:\\c.ctr<b"), OpenRead, LockNone)) << c.what;
    }

    std::string bytes = good();
    put32(bytes, 144, 0xFFFFFFF0); // metadata length
    putFile("C:\\m.ctr", bytes);
    FileContainerStorage container;
    // A bad metadata length does not stop the container from opening; it is readMetadata() that
    // refuses, and it leaves the vector empty.
    ASSERT_TRUE(container.open(filePath("C:\\m.ctr"), OpenRead));
    std::vector<std::uint8_t> meta;
    EXPECT_FALSE(container.readMetadata(meta, false));
    EXPECT_TRUE(meta.empty());
}

TEST_F(CorruptContainer, NamesAreReadOnlyWithinTheirField)
{
    std::string bytes = good();
    // Fill the whole header name field without a NUL.
    for (std::size_t i = 66; i < 132; i += 2) {
        bytes[i] = 'N';
        bytes[i + 1] = 0;
    }
    putFile("C:\\n.ctr", bytes);
    FileContainerStorage container;
    ASSERT_TRUE(container.open(filePath("C:\\n.ctr"), OpenRead));
    // The field runs from byte 66 to 131, which is 66 / 2 = 33 two-byte characters. Without a NUL,
    // the reader has to stop at the field's end.
    EXPECT_EQ(container.name(), std::string(33, 'N'));
}
