/*
 * Reads and writes registry values through a key that open() sets up in one of two ways: a merged
 * read over the user, 64-bit machine and 32-bit machine keys, or a single key that may be
 * writable. The typed readers all end in queryValue() and the setters in setValue(), and both
 * refuse to work without m_handle. These two, open() and close() take one process-wide lock that
 * is not recursive, so none of them may call another while holding it.
 */
#include "gp/RegistryKey.h"

#include <mutex>

namespace ZEL::GP {

using zel::os::Hive;
using zel::os::RegistryView;
using zel::os::RegKeyPath;
using zel::os::RegValue;
namespace RegType = zel::os::RegType;
namespace RegError = zel::os::RegError;

namespace {

// Every registry operation of every key in the process runs under this lock.
std::mutex& registryLock()
{
    // Built on first use, which C++ makes thread-safe, so keys used during static initialisation
    // find it ready.
    static std::mutex lock;
    return lock;
}

bool isDword(const RegValue& value)
{
    // The size check is what lets dwordOf() index four bytes without looking.
    return value.type == RegType::Dword && value.data.size() == 4;
}

bool isText(const RegValue& value)
{
    return value.type == RegType::String || value.type == RegType::ExpandString
        || value.type == RegType::MultiString;
}

std::uint32_t dwordOf(const RegValue& value)
{
    // Lowest byte first: the bytes 01 02 00 00 give 0x0201, which is 513. Widening before the
    // shift keeps the top byte out of a signed int's sign bit.
    return std::uint32_t(value.data[0]) | (std::uint32_t(value.data[1]) << 8)
        | (std::uint32_t(value.data[2]) << 16) | (std::uint32_t(value.data[3]) << 24);
}

RegKeyPath keyPath(Hive hive, RegistryView view, const std::string& path)
{
    RegKeyPath key;
    key.hive = hive;
    key.view = view;
    key.path = path;
    return key;
}

bool exists(const RegKeyPath& key)
{
    return zel::os::regKeyExists(key) == RegError::Success;
}

} // namespace

RegistryKey::~RegistryKey()
{
    close();
}

bool RegistryKey::open(const std::string& path, std::uint32_t flags)
{
    // Must come before the guard: close() takes the same lock, and locking it twice in one thread
    // would deadlock.
    close();
    std::lock_guard<std::mutex> guard(registryLock());
    m_flags = flags;
    m_path = path;

    // The merged read is chosen before Create, Write or the single-hive flags are looked at. It
    // leaves m_writable false, so the setters fail on such a key.
    if ((flags & Read) && (flags & AllHives)) {
        // With MachineOnly the first slot stays empty, so user values cannot hide machine ones.
        if (!(flags & MachineOnly))
            m_readSlots[0] = keyPath(Hive::CurrentUser, RegistryView::View64, path);
        m_readSlots[1] = keyPath(Hive::LocalMachine, RegistryView::View64, path);
        m_readSlots[2] = keyPath(Hive::LocalMachine, RegistryView::View32, path);
        for (auto& slot : m_readSlots) {
            // Slots whose key does not exist are emptied. The first one left becomes m_handle, so
            // root() reports the user hive if the key exists there and the machine hive otherwise.
            if (slot && !exists(*slot))
                slot.reset();
            if (slot && !m_handle)
                m_handle = slot;
        }
        if (!m_handle) {
            // Also clears the path and flags stored above, so a failed open leaves nothing behind.
            reset();
            return false;
        }
        return true;
    }

    const bool create = (flags & Create) != 0;
    std::optional<RegKeyPath> key;
    std::uint32_t hive = NoHive;
    // The user hive wins when both hive flags are given; View32 matters only for the machine hive.
    if (flags & UserHive) {
        key = keyPath(Hive::CurrentUser, RegistryView::View64, path);
        hive = UserSlot;
    } else if (flags & MachineHive) {
        const bool view32 = (flags & View32) != 0;
        key = keyPath(Hive::LocalMachine, view32 ? RegistryView::View32 : RegistryView::View64, path);
        hive = view32 ? Machine32Slot : Machine64Slot;
    }
    // Creation is tried only for a missing key and only with Create. With neither hive flag, key
    // is still empty and the open fails.
    if (!key || (!exists(*key) && (!create || zel::os::regCreateKey(*key) != RegError::Success))) {
        reset();
        return false;
    }
    m_handle = key;
    m_hive = hive;
    // Create implies write access, even if the key already existed.
    m_writable = create || (flags & Write);
    return true;
}

bool RegistryKey::close()
{
    std::lock_guard<std::mutex> guard(registryLock());
    // Each write is committed by the store at once, so there is nothing to flush.
    reset();
    return true;
}

// Takes no lock itself; the callers here already hold it.
void RegistryKey::reset()
{
    m_handle.reset();
    for (auto& slot : m_readSlots)
        slot.reset();
    m_path.clear();
    m_flags = 0;
    m_hive = NoHive;
    m_writable = false;
}

bool RegistryKey::isOpen() const
{
    return m_handle.has_value();
}

std::optional<zel::os::Hive> RegistryKey::root() const
{
    if (!m_handle)
        return std::nullopt;
    return m_handle->hive;
}

// A value counts only if it exists and passes fits. In a merged read a value of the wrong type
// does not end the search: a user string under a name asked for as a number is passed over for a
// machine number. After a false return, value may hold such a rejected entry, so callers must not
// use it.
bool RegistryKey::queryValue(const std::string& name, bool (*fits)(const RegValue&), RegValue& value) const
{
    std::lock_guard<std::mutex> guard(registryLock());
    if (!m_handle)
        return false;
    if (readAcross()) {
        for (const auto& slot : m_readSlots) {
            if (slot && zel::os::regQueryValue(*slot, name, value) == RegError::Success && fits(value))
                return true;
        }
        return false;
    }
    return zel::os::regQueryValue(*m_handle, name, value) == RegError::Success && fits(value);
}

bool RegistryKey::setValue(const std::string& name, const RegValue& value)
{
    std::lock_guard<std::mutex> guard(registryLock());
    if (!m_handle || !m_writable)
        return false;
    return zel::os::regSetValue(*m_handle, name, value) == RegError::Success;
}

bool RegistryKey::readDword(const std::string& name, std::uint32_t& out) const
{
    RegValue value;
    if (!queryValue(name, isDword, value))
        return false;
    // Reached only on success, so a caller's default in out survives a missing or mistyped value.
    out = dwordOf(value);
    return true;
}

bool RegistryKey::readBool(const std::string& name, bool& out) const
{
    std::uint32_t number = 0;
    if (!readDword(name, number))
        return false;
    out = number != 0;
    return true;
}

bool RegistryKey::readString(const std::string& name, std::string& out) const
{
    RegValue value;
    if (!queryValue(name, isText, value))
        return false;
    // The text ends at its first NUL or at the end of the data: a multi-string gives its first
    // string, and a value stored without a final NUL keeps its last character.
    out = zel::os::regStringFromBytes(value.data);
    return true;
}

bool RegistryKey::setDword(const std::string& name, std::uint32_t value)
{
    RegValue data;
    data.type = RegType::Dword;
    data.data = zel::os::regDwordBytes(value);
    return setValue(name, data);
}

bool RegistryKey::setBool(const std::string& name, bool value)
{
    // Stored as a number, which is the form readBool() expects.
    return setDword(name, value ? 1 : 0);
}

bool RegistryKey::setString(const std::string& name, const std::string& text)
{
    RegValue data;
    data.type = RegType::String;
    data.data = zel::os::regStringBytes(text);
    return setValue(name, data);
}

// The zero-terminated name forms convert their name exactly like the text forms, so that a
// non-ASCII name written through one form is found through the other.
bool RegistryKey::readDword(const char* name, std::uint32_t& out) const
{
    // A null name becomes the empty name. The explicit std::string selects the other overload;
    // passing the pointer on would make this function call itself. The forms below work alike.
    return readDword(std::string(name ? name : ""), out);
}

bool RegistryKey::readBool(const char* name, bool& out) const
{
    return readBool(std::string(name ? name : ""), out);
}

bool RegistryKey::readString(const char* name, std::string& out) const
{
    return readString(std::string(name ? name : ""), out);
}

bool RegistryKey::setDword(const char* name, std::uint32_t value)
{
    return setDword(std::string(name ? name : ""), value);
}

bool RegistryKey::setBool(const char* name, bool value)
{
    return setBool(std::string(name ? name : ""), value);
}

bool RegistryKey::setString(const char* name, const std::string& text)
{
    return setString(std::string(name ? name : ""), text);
}

bool openMakerRegistryKey(RegistryKey& key, const std::string& name, std::uint32_t flags)
{
    // The prefix ends in a backslash, so name is given relative, without one in front.
    return key.open("Software\\Velmora\\" + name, flags) && key.isOpen();
}

} // namespace ZEL::GP
