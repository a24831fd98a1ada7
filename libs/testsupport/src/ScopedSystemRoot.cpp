#include "testsupport/ScopedSystemRoot.h"

#include <cstdlib>
#include <sys/stat.h>

namespace zel::test {

namespace {

const char* const kVariables[] = {
    "ZEL_SYSTEM_ROOT",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "XDG_RUNTIME_DIR",
    "ZEL_CLIENT_NOTIFICATION_PORT",
};

} // namespace

ScopedSystemRoot::ScopedSystemRoot()
    : m_dir("orvane-root")
    , m_root(m_dir.path() + "/system")
{
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    const std::string home = m_dir.path() + "/home";
    ::mkdir(m_root.c_str(), 0700);
    ::mkdir(home.c_str(), 0700);
    for (const char* sub : {"/.config", "/.local", "/.local/share", "/.cache", "/run"})
        ::mkdir((home + sub).c_str(), 0700);
    ::setenv("ZEL_SYSTEM_ROOT", m_root.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    // Every client a test starts, in this process or a child, publishes on a free port of its own:
    // tests run side by side, and a fixed port would be held by only one of them.
    ::setenv("ZEL_CLIENT_NOTIFICATION_PORT", "0", 1);
}

ScopedSystemRoot::~ScopedSystemRoot()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

} // namespace zel::test
