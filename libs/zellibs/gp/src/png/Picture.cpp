/*
 * Manages a pixel buffer of four bytes per pixel that starts kHeaderRoom bytes into its
 * allocation. resize() records the new dimensions only after allocate() has succeeded.
 */
#include "gp/Picture.h"

#include <limits>
#include <new>

namespace ZEL::UIA {

void Picture::clear()
{
    m_buffer.reset();
    m_pixels = nullptr;
    m_width = m_height = 0;
    m_capacity = 0;
}

bool Picture::allocate(std::uint32_t width, std::uint32_t height, bool force)
{
    const std::uint64_t pixelCount = std::uint64_t(width) * height;
    // Tested by division, so that the product below cannot wrap around.
    if (pixelCount > (std::numeric_limits<std::uint64_t>::max() - kHeaderRoom) / 4) {
        clear();
        throw std::bad_alloc();
    }
    const std::uint64_t needed = pixelCount * 4 + kHeaderRoom;
    // Without force a larger buffer is kept and reused; with it any difference in size
    // reallocates.
    if (needed != m_capacity && (m_capacity < needed || force)) {
        // Frees the old pixels first; if the allocation then throws, the picture is left empty.
        clear();
        if (needed > std::numeric_limits<std::size_t>::max())
            throw std::bad_alloc();
        m_buffer.reset(new std::uint8_t[std::size_t(needed)]);
        m_capacity = needed;
    }
    m_pixels = m_buffer ? m_buffer.get() + kHeaderRoom : nullptr;
    return m_buffer != nullptr;
}

bool Picture::resize(std::uint32_t width, std::uint32_t height)
{
    if (!allocate(width, height, true))
        return false;
    m_width = width;
    m_height = height;
    return true;
}

} // namespace ZEL::UIA
