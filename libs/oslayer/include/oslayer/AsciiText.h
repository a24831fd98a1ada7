#pragma once

#include <string>

namespace zel::os {

// Text helpers for protocol and file-format words (header names, URL schemes, INF keys, device
// classes), which Windows compares ordinally with ASCII case folding: only A-Z change, whatever the
// locale, and bytes of UTF-8 sequences pass through untouched.
std::string asciiLower(std::string text);

// The text without the given characters at either end (by default blanks and tabs, the white space
// of header and INF lines); empty when nothing else is left.
std::string asciiTrim(const std::string& text, const char* spaces = " \t");

} // namespace zel::os
