#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gptest {

// A PNG image as libpng writes it, for tests of the reader.
struct PngImage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colorType = 6; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    std::vector<std::uint8_t> rows; // height rows, packed as PNG stores them (16-bit big-endian)
    std::vector<std::uint8_t> palette; // r, g, b per entry
    std::vector<std::uint8_t> trnsAlpha; // palette images: alpha per entry
    bool trnsColor = false; // gray and RGB images: the key colour below is transparent
    std::uint16_t trnsGray = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};

std::vector<std::uint8_t> writePng(const PngImage& image);

// Replaces the width and height in the IHDR chunk (recomputing its CRC), as a damaged or hostile
// file would claim them.
void patchSize(std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height);

} // namespace gptest
