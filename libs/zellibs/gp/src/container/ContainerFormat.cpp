/*
 * Converts the fixed-size name fields of container blocks to UTF-8 strings and back, byte by byte,
 * so the result does not depend on the host's byte order.
 */
#include "container/ContainerFormat.h"

#include "oslayer/Registry.h"

namespace ZEL::GP::container {

std::string readFieldName(const std::uint8_t* field, std::size_t fieldSize)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < fieldSize; i += 2) {
        char16_t unit = char16_t(field[i] | (field[i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return zel::os::utf16ToUtf8(units);
}

void writeFieldName(std::uint8_t* field, std::size_t fieldSize, const std::string& name)
{
    std::memset(field, 0, fieldSize);
    std::u16string units = zel::os::utf8ToUtf16(name);
    // Counted in 16-bit units with one kept for the NUL: a 66-byte field takes 32 units.
    std::size_t room = fieldSize / 2 - 1;
    if (units.size() > room)
        units.resize(room);
    for (std::size_t i = 0; i < units.size(); ++i) {
        field[2 * i] = std::uint8_t(units[i]);
        field[2 * i + 1] = std::uint8_t(units[i] >> 8);
    }
}

} // namespace ZEL::GP::container
