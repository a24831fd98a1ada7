#pragma once

#include "oslayer/Unicode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zel::os {

// The registry, kept in SQLite at <system root>/registry.db (WAL, one transaction per write, safe for
// several processes). Key paths and value names compare case-insensitively (ASCII), as on Windows;
// enumeration is by name. Every call answers a Windows error code (below); lastRegistryError() tells
// the detail of the calling thread's last failure.

enum class Hive {
    CurrentUser,
    LocalMachine
};

// HKLM has a 64-bit and a 32-bit view; the 32-bit view of HKLM\SOFTWARE\... lives at
// HKLM\SOFTWARE\WOW6432Node\... as on Windows. The view has no effect on HKCU.
enum class RegistryView {
    View64,
    View32
};

// Value types, with the numbers Windows gives them.
namespace RegType {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t String = 1;
constexpr std::uint32_t ExpandString = 2;
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t Dword = 4;
constexpr std::uint32_t MultiString = 7;
constexpr std::uint32_t Qword = 11;
} // namespace RegType

// Windows error codes the registry calls answer.
namespace RegError {
constexpr long Success = 0;
constexpr long FileNotFound = 2; // no such key or value
constexpr long AccessDenied = 5; // store unreadable, or deleting a key that has subkeys
constexpr long InvalidParameter = 87;
constexpr long Busy = 170; // the store stayed locked by another process
constexpr long BadDatabase = 1009; // the store is corrupt
constexpr long RegistryIoFailed = 1016;
} // namespace RegError

struct RegValue {
    std::uint32_t type = RegType::None;
    std::vector<std::uint8_t> data; // raw bytes, as RegQueryValueEx returns them
};

struct RegKeyPath {
    Hive hive = Hive::CurrentUser;
    RegistryView view = RegistryView::View64;
    std::string path; // "Software\\Velmora\\X"; leading and trailing backslashes are ignored
};

// RegOpenKeyEx without a handle: Success when the key exists.
long regKeyExists(const RegKeyPath& key);
// RegCreateKeyEx: creates the key and its missing parents; `created` tells whether it was new.
long regCreateKey(const RegKeyPath& key, bool* created = nullptr);
// RegDeleteKey: only a key without subkeys (else AccessDenied); its values go with it.
long regDeleteKey(const RegKeyPath& key);
// RegDeleteTree: the key, its subkeys and all their values.
long regDeleteTree(const RegKeyPath& key);

// RegSetValueEx on an existing key.
long regSetValue(const RegKeyPath& key, const std::string& name, const RegValue& value);
// RegQueryValueEx.
long regQueryValue(const RegKeyPath& key, const std::string& name, RegValue& value);
// RegDeleteValue.
long regDeleteValue(const RegKeyPath& key, const std::string& name);

// RegEnumKeyEx / RegEnumValue, all at once, ordered by name.
long regEnumSubkeys(const RegKeyPath& key, std::vector<std::string>& names);
long regEnumValues(const RegKeyPath& key, std::vector<std::pair<std::string, RegValue>>& values);

// Detail of the calling thread's last failed registry call (empty after a success).
std::string lastRegistryError();

// Value bytes as Windows keeps them: strings in UTF-16LE with a terminating zero; multi-strings
// as a list of such strings closed by one more zero; DWORD/QWORD little-endian.
std::vector<std::uint8_t> regStringBytes(const std::string& utf8);
std::string regStringFromBytes(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> regMultiStringBytes(const std::vector<std::string>& utf8);
std::vector<std::string> regMultiStringFromBytes(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> regDwordBytes(std::uint32_t value);
std::vector<std::uint8_t> regQwordBytes(std::uint64_t value);

} // namespace zel::os
