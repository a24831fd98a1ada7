// PNG decoding into the picture's BGRA rows, with libpng.
#include "gp/Picture.h"

#include "gp/Stream.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace ZEL::UIA {

namespace {

void readData(png_structp png, png_bytep data, png_size_t size)
{
    auto* stream = static_cast<ZEL::GP::Stream*>(png_get_io_ptr(png));
    if (stream->read(data, size) != size)
        png_error(png, "read past the end of the data");
}

void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Owns the libpng structures for the whole decode, however it ends (error, bad_alloc, success).
class PngReader {
public:
    PngReader()
    {
        // The version string comes from the header libpng was compiled with, so a newer library
        // release on the machine is accepted as libpng itself decides.
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

enum class Stage {
    Failed,
    Unsupported,
    Done
};

// Asks for the transformations that turn every supported colour type into 8-bit BGRA.
bool requestTransforms(png_structp png, int colorType, int bitDepth, bool hasTrns)
{
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gray_to_rgb(png);
        return true;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        return true;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        return true;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        return true;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        return true;
    default:
        return false;
    }
}

// Everything between the first and the last libpng call. No object with a destructor lives in this
// frame, since a libpng error jumps out of it; the row pointers belong to the caller.
Stage decode(PngReader& reader, Picture& picture, std::vector<png_bytep>& rows, int& colorType)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png)))
        return Stage::Failed;

    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!requestTransforms(png, colorType, bitDepth, hasTrns))
        return Stage::Unsupported;
    png_read_update_info(png, info);
    // The rows are written into a buffer of width * 4 bytes each; anything else would overrun it.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        return Stage::Failed;

    picture.resize(width, height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture.pixels() + png_size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return Stage::Done;
}

bool anyTranslucentPixel(const Picture& picture)
{
    const std::uint64_t count = std::uint64_t(picture.width()) * picture.height();
    const std::uint8_t* p = picture.pixels();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (p[i * 4 + 3] < 255)
            return true;
    }
    return false;
}

} // namespace

bool Picture::loadPng(ZEL::GP::Stream& stream, bool detectTransparency)
{
    PngReader reader;
    if (!reader.png || !reader.info)
        return false;
    png_set_read_fn(reader.png, &stream, readData);
    // A header may claim any size up to 2^31 - 1 on each side; refuse what no icon needs before
    // allocating for it.
    png_set_user_limits(reader.png, kMaxDimension, kMaxDimension);

    std::vector<png_bytep> rows;
    int colorType = -1;
    if (decode(reader, *this, rows, colorType) != Stage::Done)
        return false;

    const bool examined = colorType == PNG_COLOR_TYPE_PALETTE || colorType == PNG_COLOR_TYPE_GRAY_ALPHA
        || colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    setTransparent(detectTransparency && examined && m_width > 0 && m_height > 0
        && anyTranslucentPixel(*this));
    return true;
}

} // namespace ZEL::UIA
