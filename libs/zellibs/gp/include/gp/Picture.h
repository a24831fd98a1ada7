#pragma once

#include "gp/PictureProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::GP {
class Path;
class Stream;
} // namespace ZEL::GP

namespace ZEL::UIA {

// An in-memory raster picture of 32-bit pixels: rows from the top down, width * 4 bytes each with no
// gap, every pixel blue, green, red, alpha (0xAARRGGBB read as a little-endian number). The buffer
// keeps headerRoom() bytes in front of the pixels, which this class never writes. Used by one thread
// at a time; separate pictures may be decoded on separate threads.
class Picture : public PictureProperties {
public:
    // Images wider or taller than this are refused before any pixel memory is taken.
    static constexpr std::uint32_t kMaxDimension = 16384;

    Picture() = default;
    ~Picture() override = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Decodes one PNG image from the stream's current position into the picture. False on any
    // decoding error or data that ends early (the picture may then hold the new size with partly
    // decoded pixels) and for unsupported colour types. With detectTransparency, a palette or alpha
    // image with a pixel whose alpha is below 255 is marked transparent; otherwise the flag is cleared.
    // Throws std::bad_alloc (leaving the picture empty) when the pixels cannot be allocated.
    bool loadPng(ZEL::GP::Stream& stream, bool detectTransparency);

    // Fills the picture from the icon file of that name, its extension replaced by "png", in the
    // first of the folders where it opens (a name leading into a container file opens the item).
    // The decoding's result; a file that opens but does not decode is not looked for elsewhere.
    // False when it opens nowhere or its pixels cannot be had. The caller vets the name.
    bool loadFromIconFolders(const std::string& imageName, const std::vector<ZEL::GP::Path>& folders);

    // Makes room for width x height pixels. The buffer is replaced when the size needed differs and
    // either the buffer is smaller or `force` is set, so without force a smaller picture keeps a
    // larger buffer. Throws std::bad_alloc and leaves the picture empty when allocation fails.
    virtual bool allocate(std::uint32_t width, std::uint32_t height, bool force);
    // allocate() with force; on success the picture takes the new size.
    bool resize(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    std::uint64_t capacity() const { return m_capacity; }
    static constexpr std::uint32_t headerRoom() { return kHeaderRoom; }
    std::uint8_t* pixels() { return m_pixels; }
    const std::uint8_t* pixels() const { return m_pixels; }

private:
    static constexpr std::uint32_t kHeaderRoom = 40;

    void clear();

    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint8_t* m_pixels = nullptr;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint64_t m_capacity = 0; // bytes; 64-bit so that no size is cut short
};

} // namespace ZEL::UIA
