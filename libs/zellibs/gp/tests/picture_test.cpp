/*
 * Writes small PNG images in memory, lets Picture decode them from a BlockStream and compares the
 * 32-bit pixels, the transparency flag and the buffer size. The decoding tests cover the colour
 * types, the row order and a start in the middle of a stream. Others feed data that is cut short,
 * is no PNG or claims a huge size, and expect loadPng to return false. The last ones follow the
 * buffer, whose capacity is four bytes a pixel plus 40, through loads, allocate, resize and a
 * failed allocation.
 */
#include "gp/Picture.h"

#include "support/BlockStream.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

using gptest::PngImage;
using zel::test::BlockStream;
using ZEL::UIA::Picture;

namespace {

// Needs a picture that holds pixels, since pixels() is null on an empty one. The rows are copied
// as one block without padding. On a little-endian machine the bytes blue, green, red, alpha read
// as 0xAARRGGBB.
std::vector<std::uint32_t> pixelsOf(const Picture& picture)
{
    std::vector<std::uint32_t> pixels(std::size_t(picture.width()) * picture.height());
    std::memcpy(pixels.data(), picture.pixels(), pixels.size() * 4);
    return pixels;
}

struct DecodeCase {
    const char* what;
    PngImage image;
    bool detectTransparency;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB
    // The flag expected after the load, which need not follow from the alpha values when detection
    // is off.
    bool transparent;
};

// Makes a one-row image; callers that pass more rows set the height afterwards. The rows are plain
// samples, with 16-bit ones high byte first.
PngImage image(std::uint32_t width, int colorType, int bitDepth, std::vector<std::uint8_t> rows)
{
    PngImage img;
    img.width = width;
    img.height = 1;
    img.colorType = colorType;
    img.bitDepth = bitDepth;
    img.rows = std::move(rows);
    return img;
}

std::vector<DecodeCase> decodeCases()
{
    std::vector<DecodeCase> cases;
    // Alpha moves from last to first: 10 20 30 40 becomes 0x40102030. One pixel that is not opaque
    // is enough to set the flag.
    cases.push_back({"RGBA", image(2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 255}),
        true, {0x40102030, 0xFF010203}, true});
    // An alpha channel alone does not set the flag; its values have to be below 255.
    cases.push_back({"RGBA all opaque", image(1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {9, 8, 7, 255}), true,
        {0xFF090807}, false});
    // Each 16-bit sample keeps its high byte: 0x1234 gives 0x12, 0x8000 gives 0x80.
    cases.push_back({"RGBA 16-bit",
        image(1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0x00}),
        true, {0x8012569A}, true});
    cases.push_back({"RGB", image(2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), true,
        {0xFF010203, 0xFF040506}, false});
    PngImage keyed = image(2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    keyed.trnsColor = true;
    keyed.trnsRed = 4;
    keyed.trnsGreen = 5;
    keyed.trnsBlue = 6;
    // The key colour loses its alpha, but only palette and alpha images are examined.
    cases.push_back({"RGB with key colour", keyed, true, {0xFF010203, 0x00040506}, false});
    PngImage palette = image(3, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2});
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Two alpha values for three colours: the colour without one, blue, stays opaque.
    palette.trnsAlpha = {255, 0};
    cases.push_back({"palette with tRNS", palette, true, {0xFFFF0000, 0x0000FF00, 0xFF0000FF}, true});
    // Turning detection off changes the flag only; the green pixel still has alpha 0.
    cases.push_back({"palette with tRNS, not detected", palette, false, {0xFFFF0000, 0x0000FF00, 0xFF0000FF},
        false});
    // The top three bits 0, 1, 0 are the pixels, widened to black, white, black.
    cases.push_back({"gray 1-bit", image(3, PNG_COLOR_TYPE_GRAY, 1, {0b01000000}), true,
        {0xFF000000, 0xFFFFFFFF, 0xFF000000}, false});
    cases.push_back({"gray 16-bit", image(1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}), true, {0xFFABABAB}, false});
    cases.push_back({"gray with alpha", image(2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x11, 0x80, 0x22, 0xFF}), true,
        {0x80111111, 0xFF222222}, true});
    return cases;
}

TEST(Picture, DecodesEveryColourTypeIntoBgra)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> png = gptest::writePng(c.image);
        Picture picture;
        // Starts from the opposite flag, so the load has to write it in both directions.
        picture.setTransparent(!c.transparent);
        BlockStream stream(png);
        ASSERT_TRUE(picture.loadPng(stream, c.detectTransparency));
        EXPECT_EQ(picture.width(), c.image.width);
        EXPECT_EQ(picture.height(), 1u);
        EXPECT_EQ(pixelsOf(picture), c.pixels);
        EXPECT_EQ(picture.transparent(), c.transparent);
    }
}

TEST(Picture, RowsRunFromTheTopDown)
{
    // Three rows of one pixel each; the height is corrected on the next line.
    PngImage img = image(1, PNG_COLOR_TYPE_RGB, 8, {1, 1, 1, 2, 2, 2, 3, 3, 3});
    img.height = 3;
    const std::vector<std::uint8_t> png = gptest::writePng(img);
    Picture picture;
    BlockStream stream(png);
    ASSERT_TRUE(picture.loadPng(stream, true));
    EXPECT_EQ(pixelsOf(picture), (std::vector<std::uint32_t>{0xFF010101, 0xFF020202, 0xFF030303}));
}

TEST(Picture, DecodesFromTheStreamsCurrentPosition)
{
    std::vector<std::uint8_t> bytes = {'j', 'u', 'n', 'k'};
    const std::vector<std::uint8_t> png = gptest::writePng(image(1, PNG_COLOR_TYPE_RGB, 8, {7, 8, 9}));
    bytes.insert(bytes.end(), png.begin(), png.end());
    BlockStream stream(bytes);
    // Skips the four bytes in front; a decoder that went back to the start would meet no PNG
    // signature.
    stream.storage()->seek(std::int64_t(4), ZEL::GP::SeekBegin);
    Picture picture;
    ASSERT_TRUE(picture.loadPng(stream, true));
    EXPECT_EQ(pixelsOf(picture), std::vector<std::uint32_t>{0xFF070809});
}

TEST(Picture, DataThatEndsEarlyOrIsNoPngFails)
{
    PngImage img = image(64, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(64 * 3 * 64));
    img.height = 64;
    for (std::size_t i = 0; i < img.rows.size(); ++i)
        img.rows[i] = std::uint8_t(i * 7);
    const std::vector<std::uint8_t> png = gptest::writePng(img);
    const std::vector<std::uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& bytes;
        std::size_t limit;
    };
    // The limit is how many bytes the stream gives out. 20 ends within the width and height
    // fields, which fill bytes 16 to 23. A PNG closes with a 12-byte end chunk after the 4-byte
    // checksum of the image data, so 40 bytes less cuts 24 bytes into that data.
    const Case cases[] = {
        {"empty", png, 0},
        {"inside the header", png, 20},
        {"inside the image data", png, png.size() - 40},
        {"not a PNG", notPng, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture;
        BlockStream stream(c.bytes, c.limit);
        EXPECT_FALSE(picture.loadPng(stream, true));
    }
}

TEST(Picture, HugeClaimedSizeIsRefusedBeforeAllocating)
{
    std::vector<std::uint8_t> png = gptest::writePng(image(1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}));
    // The first size would need 100000 * 100000 * 4 bytes, 40 GB. The next two have few pixels but
    // exceed the limit in one direction, so width and height each need their own check.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {100000, 100000}, {Picture::kMaxDimension + 1, 1}, {1, Picture::kMaxDimension + 1}, {0x7FFFFFFF, 2}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Overwrites the size in the same bytes each round; the image data still describes one
        // pixel.
        gptest::patchSize(png, width, height);
        Picture picture;
        BlockStream stream(png);
        EXPECT_FALSE(picture.loadPng(stream, true));
        // No capacity shows that the refusal came before a buffer was made.
        EXPECT_EQ(picture.capacity(), 0u);
        EXPECT_EQ(picture.pixels(), nullptr);
    }
}

TEST(Picture, BufferFollowsTheSizeAsked)
{
    PngImage big = image(32, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(32 * 32, 0x7F));
    big.height = 32;
    PngImage small = image(16, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(16 * 16, 0x10));
    small.height = 16;
    const std::vector<std::uint8_t> bigPng = gptest::writePng(big), smallPng = gptest::writePng(small);

    Picture picture;
    BlockStream bigStream(bigPng), smallStream(smallPng);
    ASSERT_TRUE(picture.loadPng(bigStream, true));
    EXPECT_EQ(picture.capacity(), 32u * 32 * 4 + 40);
    // A load fits the buffer to its image even when that is smaller: from 4136 bytes down to 1064.
    ASSERT_TRUE(picture.loadPng(smallStream, true));
    EXPECT_EQ(picture.capacity(), 16u * 16 * 4 + 40);
    EXPECT_EQ(pixelsOf(picture).back(), 0xFF101010u);

    // Without force a smaller size keeps the larger buffer; the pixels stay behind the header room.
    EXPECT_TRUE(picture.allocate(32, 32, false));
    // 8 x 8 needs 296 bytes and fits into the 4136 already there, so the buffer is kept; the
    // resize below does shrink it.
    EXPECT_TRUE(picture.allocate(8, 8, false));
    EXPECT_EQ(picture.capacity(), 32u * 32 * 4 + 40);
    EXPECT_TRUE(picture.resize(8, 8));
    EXPECT_EQ(picture.capacity(), 8u * 8 * 4 + 40);
    EXPECT_EQ(picture.width(), 8u);
}

TEST(Picture, SizesBeyondMemoryThrowAndLeaveThePictureEmpty)
{
    Picture picture;
    // Gives the picture a buffer first, so the checks after the throw show that the old pixels and
    // size are gone too.
    ASSERT_TRUE(picture.resize(4, 4));
    // 2^32 - 1 squared pixels: the size is computed in 64 bits and cannot be allocated.
    EXPECT_THROW(picture.resize(0xFFFFFFFF, 0xFFFFFFFF), std::bad_alloc);
    EXPECT_EQ(picture.capacity(), 0u);
    EXPECT_EQ(picture.width(), 0u);
    EXPECT_EQ(picture.pixels(), nullptr);
}

} // namespace
