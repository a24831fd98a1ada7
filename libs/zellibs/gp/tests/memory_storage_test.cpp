/*
 * Checks storages that work on a caller's block of memory: MemoryStorage directly, a MemoryStream
 * reading typed values through one, and a RangeLimitingStorage that shows only part of one. Reads
 * and seeks are judged by the state they leave as well as by their result: landing exactly on the
 * end is end of file, going past it is an error. A window can be opened only once the inner
 * storage stands inside its range, and from then on it counts positions from its own start.
 */
#include "gp/MemoryStream.h"
#include "gp/RangeLimitingStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ZEL::GP;

TEST(MemoryStorage, ReadsClipAndSeeksCheckTheBlock)
{
    // The array has an eleventh byte, the terminator, which stays outside the 10 bytes opened.
    char block[] = "0123456789";
    MemoryStorage storage;
    EXPECT_EQ(storage.tell(), -1);
    ASSERT_TRUE(storage.open(OpenRead, block, 10));
    char out[16] = {};
    EXPECT_EQ(storage.read(out, 4), 4u);
    EXPECT_EQ(storage.state(), StateOk);
    // 4 + 6 reaches position 10 exactly: the read is complete, yet the state is already end of
    // file.
    EXPECT_EQ(storage.read(out, 6), 6u);
    EXPECT_EQ(storage.state(), StateEndOfFile);

    storage.seek(std::int64_t(8), SeekBegin);
    EXPECT_EQ(storage.read(out, 5), 2u) << "clipped at the end of the block";
    EXPECT_EQ(storage.state(), StateError);
    EXPECT_EQ(storage.read(out, 1), 0u) << "an error refuses reads";

    // A seek sets the state anew, even after an error: 10 is end of file, 11 is an error, 7 is ok.
    storage.seek(std::int64_t(0), SeekEnd);
    EXPECT_EQ(storage.state(), StateEndOfFile);
    storage.seek(std::int64_t(1), SeekEnd);
    EXPECT_EQ(storage.state(), StateError);
    // Offsets from the end are signed here: 10 - 3 = 7. The window below counts the other way.
    storage.seek(std::int64_t(-3), SeekEnd);
    EXPECT_EQ(storage.state(), StateOk);
    EXPECT_EQ(storage.tell(), 7);
}

TEST(MemoryStorage, WritesNeverGrowTheBlock)
{
    char block[4] = {};
    MemoryStorage storage;
    storage.open(OpenUpdate, block, 4);
    EXPECT_EQ(storage.write("abcdef", 6), 4u);
    EXPECT_EQ(storage.state(), StateError);
    EXPECT_EQ(std::string(block, 4), "abcd");
}

TEST(Stream, ByteOrderDecidesTheTypedValues)
{
    // The bytes 1 2 3 4 read low byte first under order 1 and high byte first under 2 and 0.
    const struct {
        std::int32_t byteOrder;
        std::uint32_t value;
    } cases[] = {{1, 0x04030201u}, {2, 0x01020304u}, {0, 0x01020304u}};
    for (const auto& c : cases) {
        // The read moves to position 4, so the write fills the four zero bytes behind the value.
        std::uint8_t bytes[8] = {1, 2, 3, 4, 0, 0, 0, 0};
        MemoryStream stream;
        stream.memoryStorage().open(OpenUpdate, bytes, sizeof bytes);
        stream.byteOrder = c.byteOrder;
        EXPECT_EQ(stream.readUInt32(), c.value) << "byte order " << c.byteOrder;
        stream.writeInt32(std::int32_t(c.value));
        EXPECT_EQ(std::memcmp(bytes + 4, bytes, 4), 0) << "a write swaps back";
    }
    std::uint8_t one[2] = {0xFE, 0};
    MemoryStream stream;
    stream.memoryStorage().open(OpenUpdate, one, 2);
    EXPECT_EQ(stream.readByte(), 0xFEu);
    // Only the low byte of -1 is stored, 0xFF.
    stream.writeByte(std::int32_t(-1));
    EXPECT_EQ(one[1], 0xFF);
}

// Letter and position match in the inner data: f is at 5, p at 15, t at 19.
class Window : public ::testing::Test {
protected:
    void SetUp() override { inner.open(OpenRead, data, 20); }
    char data[21] = "abcdefghijklmnopqrst";
    MemoryStorage inner;
    RangeLimitingStorage window;
};

TEST_F(Window, ReadsStayInsideTheWindow)
{
    inner.seek(std::int64_t(5), SeekBegin);
    ASSERT_TRUE(window.open(5, 10, &inner, false));
    char out[32] = {};
    // Asks for 32 and gets 10, although the inner storage still has five bytes after the window.
    EXPECT_EQ(window.read(out, 32), 10u);
    EXPECT_EQ(std::string(out), "fghijklmno");
    EXPECT_EQ(window.read(out, 1), 0u);
    EXPECT_EQ(window.tell(), 10);
}

TEST_F(Window, WithoutLengthReadsToTheInnerEnd)
{
    inner.seek(std::int64_t(15), SeekBegin);
    // Length 0 means up to the end of the inner storage: 20 - 15 = 5 bytes.
    ASSERT_TRUE(window.open(15, 0, &inner, false));
    char out[32] = {};
    EXPECT_EQ(window.read(out, 32), 5u);
    EXPECT_EQ(std::string(out), "pqrst");
}

TEST_F(Window, BindingNeedsTheInnerPositionInside)
{
    EXPECT_FALSE(window.open(5, 10, &inner, false)) << "inner still at 0";
    EXPECT_FALSE(window.isOpen());
}

TEST_F(Window, SeeksCountFromTheWindow)
{
    inner.seek(std::int64_t(5), SeekBegin);
    ASSERT_TRUE(window.open(5, 10, &inner, false));
    // From the end, a positive offset moves back towards the start: 10 - 3 = 7.
    window.seek(std::int64_t(3), SeekEnd);
    EXPECT_EQ(window.tell(), 7);
    EXPECT_EQ(window.state(), StateOk);
    window.seek(std::int64_t(0), SeekEnd);
    EXPECT_EQ(window.state(), StateEndOfFile);
    // The same -10 leaves the window on either side: from the start it is -10, from the end 10 +
    // 10 = 20.
    for (std::int32_t origin : {SeekBegin, SeekEnd}) {
        window.seek(std::int64_t(2), SeekBegin);
        window.seek(std::int64_t(-10), origin);
        EXPECT_EQ(window.state(), StateError) << "origin " << origin;
    }
    window.seek(std::int64_t(11), SeekEnd);
    EXPECT_EQ(window.state(), StateError) << "before the window's start";
}
