#pragma once

#include "testsupport/TempDir.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zel::os {
class CredentialStore;
}

namespace zel::test {

// A Secret Service of the test's own: a private session bus (dbus-daemon, no service
// activation) and on it gnome-keyring with an unlocked keyring of an empty password, whose HOME
// lies in a folder of its own outside the test's system root. While it lives,
// DBUS_SESSION_BUS_ADDRESS names its bus (child processes inherit it) and the platform layer's
// credentials go to it. Both programs end with the object, or with the thread that made it
// should the process die first. One per test process: a process
// keeps the session bus it met first (ctest runs every test case in a process of its own).
class PrivateSecretService {
public:
    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // False when either program could not be started or the keyring did not come up.
    bool ready() const { return m_ready; }
    const std::string& busAddress() const { return m_address; }
    // Host folder of the keyring's own files.
    std::string keyringHome() const { return m_home.path(); }
    // Locks every collection of the keyring, as a screen lock would.
    bool lockAll();

private:
    TempDir m_home;
    pid_t m_bus = -1;
    pid_t m_keyring = -1;
    std::string m_address;
    bool m_ready = false;
    std::optional<std::string> m_savedAddress;
    std::shared_ptr<zel::os::CredentialStore> m_savedStore;
};

} // namespace zel::test
