#pragma once

#include <oslayer/Registry.h>

#include <xercesc/util/XercesDefs.hpp>

#include <string>
#include <type_traits>

namespace zelxml::detail {

static_assert(std::is_same_v<XMLCh, char16_t>, "Xerces must work in char16_t");

// Texts cross the layer as UTF-8; Xerces works in UTF-16.
inline std::u16string toXml(const std::string& utf8)
{
    return zel::os::utf8ToUtf16(utf8);
}

inline std::string fromXml(const XMLCh* text)
{
    return text ? zel::os::utf16ToUtf8(std::u16string(text)) : std::string();
}

} // namespace zelxml::detail
