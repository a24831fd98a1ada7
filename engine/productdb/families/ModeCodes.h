#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

// A record's HostMode: "host" 1 (a host application), "engine" 2 (integrated into hosts), "both"
// 3; letter case does not matter, anything else is 0.
std::uint32_t hostModeFromName(const std::string& text);
// The text of 1 to 3; empty for other numbers.
std::string hostModeName(std::uint32_t mode);

// A record's ScanMode, the registry hive its entries are looked for in: "user" 1, "system" 2, in
// any letter case; anything else 0.
std::uint32_t scanModeFromName(const std::string& text);

} // namespace ZEL::PX3
