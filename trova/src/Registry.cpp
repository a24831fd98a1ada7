/*
 * Reads and writes single values in the user hive and settles on one identifier shared between
 * applications. Each read or write opens the key anew through openMakerRegistryKey, so no handle
 * is kept between calls. sharedMachineValue builds on readText, writeText and newUuid.
 */
#include "Registry.h"

#include <gp/RegistryKey.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <mutex>

namespace zel::trova::registry {

namespace {

constexpr std::uint32_t kRead = ZEL::GP::RegistryKey::UserHive | ZEL::GP::RegistryKey::Read;
constexpr std::uint32_t kReadWrite = kRead | ZEL::GP::RegistryKey::Write | ZEL::GP::RegistryKey::Create;

} // namespace

// Gives no value both when the key does not open and when the read fails; a stored 0 is returned
// as 0.
std::optional<std::uint32_t> readDword(const std::string& key, const std::string& name)
{
    ZEL::GP::RegistryKey registryKey;
    std::uint32_t value = 0;
    if (!ZEL::GP::openMakerRegistryKey(registryKey, key, kRead) || !registryKey.readDword(name, value))
        return std::nullopt;
    return value;
}

std::optional<std::string> readText(const std::string& key, const std::string& name)
{
    ZEL::GP::RegistryKey registryKey;
    std::string value;
    if (!ZEL::GP::openMakerRegistryKey(registryKey, key, kRead) || !registryKey.readString(name, value))
        return std::nullopt;
    return value;
}

bool writeDword(const std::string& key, const std::string& name, std::uint32_t value)
{
    ZEL::GP::RegistryKey registryKey;
    return ZEL::GP::openMakerRegistryKey(registryKey, key, kReadWrite) && registryKey.setDword(name, value);
}

bool writeText(const std::string& key, const std::string& name, const std::string& text)
{
    ZEL::GP::RegistryKey registryKey;
    return ZEL::GP::openMakerRegistryKey(registryKey, key, kReadWrite) && registryKey.setString(name, text);
}

std::string newUuid()
{
    static std::mutex mutex;
    static boost::uuids::random_generator generator; // seeded from the system's random source
    // The generator is shared by all threads and is not thread-safe itself, so each draw needs the
    // lock.
    std::lock_guard<std::mutex> lock(mutex);
    return boost::uuids::to_string(generator());
}

// Looks under the shared key first, then under the application's own key, and makes a new UUID
// last; an empty text counts as absent.
std::string sharedMachineValue(const std::string& applicationKey, const std::string& name)
{
    std::string value = readText(kSharedKey, name).value_or("");
    if (!value.empty())
        return value;
    value = readText(applicationKey, name).value_or("");
    if (value.empty())
        value = newUuid();
    // Returns an empty string when the write fails, so a caller does not use an identifier that
    // the next call could not find again.
    return writeText(kSharedKey, name, value) ? value : std::string();
}

} // namespace zel::trova::registry
