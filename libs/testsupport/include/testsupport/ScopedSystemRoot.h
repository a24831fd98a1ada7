#pragma once

#include "testsupport/TempDir.h"

#include <map>
#include <optional>
#include <string>

namespace zel::test {

// Gives the current process an empty "machine": ZEL_SYSTEM_ROOT, HOME and the XDG folders
// (config, data, cache, runtime) point into one new temporary folder for the object's lifetime,
// and a client started on it publishes its notifications on a free loopback port.
// The previous environment comes back and the folder is removed when the object goes.
class ScopedSystemRoot {
public:
    ScopedSystemRoot();
    ~ScopedSystemRoot();
    ScopedSystemRoot(const ScopedSystemRoot&) = delete;
    ScopedSystemRoot& operator=(const ScopedSystemRoot&) = delete;

    // Host path of the system root.
    const std::string& path() const { return m_root; }
    // Host path of drive C: inside the root.
    std::string driveC() const { return m_root + "/drives/C"; }

private:
    TempDir m_dir;
    std::string m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace zel::test
