#pragma once

#include <string>
#include <string_view>

namespace zel::os {

// Text in the system's ANSI code page (windows-1252) to UTF-8, as MultiByteToWideChar(CP_ACP) and
// a UTF-8 encode would give. The five bytes 1252 leaves undefined map to the C1 controls.
std::string ansiToUtf8(std::string_view ansi);

// UTF-8 to the ANSI code page; characters the code page lacks (and malformed bytes) become "?".
std::string utf8ToAnsi(std::string_view utf8);

} // namespace zel::os
