#pragma once

#include <oslayer/Registry.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ZEL::GP {

// One key of the registry, below the current user's or the machine's hive (64-bit or 32-bit view),
// or one key read across the user hive and both machine views at once. Names and texts are UTF-8.
// Every operation answers true on success and never throws; a failed read leaves `out` unchanged.
// Keys may be used from any thread: one process-wide lock serialises every registry operation, but
// one key object is not meant to be opened or closed by two threads at a time.
class RegistryKey {
public:
    // Open flags, combined by OR; other bits have no meaning.
    enum Flags : std::uint32_t {
        Read = 0x01,
        Write = 0x02, // read and write access
        Create = 0x04, // create the key when it cannot be opened; all access
        UserHive = 0x08, // below HKEY_CURRENT_USER
        MachineHive = 0x10, // below HKEY_LOCAL_MACHINE
        View32 = 0x40, // the 32-bit view of the machine hive
        AllHives = 0x80, // with Read: one key read across the user hive and both machine views
        MachineOnly = 0x100 // with Read and AllHives: leave the user hive out
    };

    // Which place a single key was opened in; NoHive when closed or reading across hives.
    enum HiveSlot : std::uint32_t {
        UserSlot = 0,
        Machine64Slot = 1,
        Machine32Slot = 2,
        NoHive = 3
    };

    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens (or with Create creates) the key; closes what the object held before. A failed open
    // leaves the object closed.
    bool open(const std::string& path, std::uint32_t flags);
    bool close();
    bool isOpen() const;

    bool readDword(const std::string& name, std::uint32_t& out) const;
    bool readDword(const char* name, std::uint32_t& out) const;
    bool readBool(const std::string& name, bool& out) const;
    bool readBool(const char* name, bool& out) const;
    // REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (its first string).
    bool readString(const std::string& name, std::string& out) const;
    bool readString(const char* name, std::string& out) const;

    bool setDword(const std::string& name, std::uint32_t value);
    bool setDword(const char* name, std::uint32_t value);
    bool setBool(const std::string& name, bool value);
    bool setBool(const char* name, bool value);
    bool setString(const std::string& name, const std::string& text);
    bool setString(const char* name, const std::string& text);

    const std::string& path() const { return m_path; }
    std::uint32_t flags() const { return m_flags; }
    std::uint32_t hive() const { return m_hive; }
    // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; none when closed.
    std::optional<zel::os::Hive> root() const;

private:
    bool readAcross() const { return m_readSlots[0] || m_readSlots[1] || m_readSlots[2]; }
    bool queryValue(const std::string& name, bool (*fits)(const zel::os::RegValue&),
        zel::os::RegValue& value) const;
    bool setValue(const std::string& name, const zel::os::RegValue& value);
    void reset();

    std::string m_path;
    std::optional<zel::os::RegKeyPath> m_handle; // the key single reads and all writes go to
    std::uint32_t m_flags = 0;
    std::uint32_t m_hive = NoHive;
    bool m_writable = false;
    // Read across hives: user hive, machine 64-bit view, machine 32-bit view.
    std::array<std::optional<zel::os::RegKeyPath>, 3> m_readSlots;
};

// Opens "Software\\Velmora\\" + name, the maker's key of the given product, with `key.open` and the
// given flags (9 current user read, 15 current user read-write created when missing, 17 machine read).
bool openMakerRegistryKey(RegistryKey& key, const std::string& name, std::uint32_t flags);

} // namespace ZEL::GP
