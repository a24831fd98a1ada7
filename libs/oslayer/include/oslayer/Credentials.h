#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zel::os {

// Generic credentials of the Windows credential manager, found by their target name alone.
// Here they live in the desktop's Secret Service (libsecret): one item per target, with the
// string attribute "target" and the target as label, the secret the bytes exactly as given.
// No call ever waits for a user prompt: no Secret Service on the session bus, or a locked
// collection, counts as no store. Never a clear-text file: without a store nothing is kept.

// Windows error numbers the calls answer.
namespace CredError {
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t NotFound = 1168; // ERROR_NOT_FOUND
constexpr std::uint32_t NoSuchLogonSession = 1312; // ERROR_NO_SUCH_LOGON_SESSION: no store
} // namespace CredError

// Where the credentials are kept.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Stands for CredReadW of a generic credential: true and the exact bytes when found; false
    // (secret emptied) when there is none, when it cannot be read and when there is no store.
    virtual bool read(std::string_view target, std::string& secret) = 0;
    // Stands for CredWriteW of a generic credential: creates it or replaces it, so that one
    // entry of that target remains. Answers CredError::Success or the Windows error number.
    virtual std::uint32_t write(std::string_view target, std::string_view secret) = 0;
};

// The Secret Service of the session bus (DBUS_SESSION_BUS_ADDRESS; without it, no store). The
// bus of a process is the one its first call meets, as in a desktop session.
std::shared_ptr<CredentialStore> secretServiceCredentials();
// A store in this process's memory, for unit tests; never chosen by the product itself.
std::shared_ptr<CredentialStore> memoryCredentials();

// The store the two calls below use: the Secret Service unless the test support installed
// another one. Returns the store it replaces.
std::shared_ptr<CredentialStore> installCredentialStore(std::shared_ptr<CredentialStore> store);

bool readGenericCredential(std::string_view target, std::string& secret);
std::uint32_t writeGenericCredential(std::string_view target, std::string_view secret);

} // namespace zel::os
