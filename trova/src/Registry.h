#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The client's values below the maker's key of the current user (64-bit view). A key that cannot
// be opened counts as a missing value; writes create the key.
namespace zel::trova::registry {

inline const char* const kSharedKey = "Shared";

std::optional<std::uint32_t> readDword(const std::string& key, const std::string& name);
std::optional<std::string> readText(const std::string& key, const std::string& name);
bool writeDword(const std::string& key, const std::string& name, std::uint32_t value);
bool writeText(const std::string& key, const std::string& name, const std::string& text);

// A random UUID in lower-case 8-4-4-4-12 form.
std::string newUuid();
// A machine value kept in the shared key: the shared value, else the application key's, else a
// new UUID, written to the shared key; empty when that write fails.
std::string sharedMachineValue(const std::string& applicationKey, const std::string& name);

} // namespace zel::trova::registry
