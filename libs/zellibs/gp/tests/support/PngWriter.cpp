/*
 * Encodes a test image into memory with libpng, whose output callback appends to the result
 * vector. patchSize then alters such a file in place.
 */
#include "support/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

namespace gptest {

namespace {

void append(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

void putBigEndian(std::uint8_t* p, std::uint32_t value)
{
    p[0] = std::uint8_t(value >> 24);
    p[1] = std::uint8_t(value >> 16);
    p[2] = std::uint8_t(value >> 8);
    p[3] = std::uint8_t(value);
}

} // namespace

std::vector<std::uint8_t> writePng(const PngImage& image)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero; both
    // structs are released before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test image");
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete entry at the end is dropped: 7 bytes give two colours.
    for (std::size_t i = 0; i + 2 < image.palette.size(); i += 3)
        palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 key{};
    key.gray = image.trnsGray;
    key.red = image.trnsRed;
    key.green = image.trnsGreen;
    key.blue = image.trnsBlue;
    if (!image.trnsAlpha.empty())
        png_set_tRNS(png, info, image.trnsAlpha.data(), int(image.trnsAlpha.size()), nullptr);
    else if (image.trnsColor)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // The row length is derived, so height must not be 0 and rows must hold equally long rows: 32
    // bytes over 2 rows are 16 each.
    const std::size_t rowBytes = image.rows.size() / image.height;
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.rows.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void patchSize(std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), chunk length (4), "IHDR" (4), then width and height; the CRC covers the type
    // and the 13 data bytes.
    putBigEndian(&png[16], width);
    putBigEndian(&png[20], height);
    // Must follow both size changes. The 17 bytes from offset 12 end at 29, where the CRC is
    // stored; the vector must therefore hold at least 33 bytes.
    const std::uint32_t crc = std::uint32_t(crc32(0, &png[12], 17));
    putBigEndian(&png[29], crc);
}

} // namespace gptest
