#pragma once

#include <oslayer/Unicode.h>

#include <string>

namespace zel::installer::detail {

// Narrow texts are UTF-8; wide ones hold code points (wchar_t).
inline std::string narrow(const std::wstring& wide)
{
    std::string out;
    for (const wchar_t c : wide)
        zel::os::appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

inline std::wstring widen(const std::string& text)
{
    std::wstring out;
    std::size_t at = 0;
    while (at < text.size())
        out.push_back(static_cast<wchar_t>(zel::os::decodeUtf8Lenient(text, at)));
    return out;
}

inline std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = c - L'A' + L'a';
    }
    return text;
}

// The text from the last dot of the last path element; empty without one.
inline std::wstring extensionOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    return path.substr(dot);
}

} // namespace zel::installer::detail
