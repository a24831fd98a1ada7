#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zel::os::detail {

// Host path of a Windows text naming one entry: nullopt for wildcards, a trailing separator or a
// text without host mapping.
std::optional<std::string> hostEntryPath(const std::string& windowsText);

// The Windows attributes of a host entry (lstat for the link bit, stat for the rest); nullopt when
// neither finds it.
std::optional<std::uint32_t> hostAttributes(const std::string& hostPath);

// The system root's host folder as configured, without creating it (systemRoot() creates it).
std::string systemRootText();

// The attributes hostAttributes() gives a host entry known to be a folder and no link.
std::uint32_t folderAttributes(const std::string& hostPath);

// Name of the extended attribute that marks a hidden entry.
constexpr const char* kHiddenXattr = "user.zel.hidden";

} // namespace zel::os::detail
