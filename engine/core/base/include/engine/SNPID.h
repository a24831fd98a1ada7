#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PA {

// A product's short number. 0 means "no number". Numbers from 50736 on would need four characters
// in the text form and become 0 when made into an SNPID.
struct SNPID {
    static constexpr std::uint32_t limit = 50736; // 4080 + 36 * 36 * 36

    SNPID() = default;
    SNPID(std::uint32_t number)
        : value(number < limit ? number : 0) {}

    operator std::uint32_t() const { return value; }

    std::uint32_t value = 0;
};

// The three-character text of a number: 0..4095 as "{:03x}", larger numbers in base 36 (0-9, A-Z)
// after subtracting 4080, padded to three characters. A raw number above 50735 gives four or more.
std::string snpidText(std::uint32_t number);

// Reads the first three characters of a text; 0 for anything that is not a product number. A text
// of hexadecimal digits only is always read as hexadecimal.
std::uint32_t snpidFromText(const std::string& text);

} // namespace ZEL::PA
