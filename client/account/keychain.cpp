/*
 * Reads and writes secrets through the system's credential store, where a failed read is an
 * ordinary result and a failed write an exception.
 */
#include "keychain.h"

#include "oslayer/Credentials.h"

namespace zel {

std::pair<bool, std::string> keychain::read(const std::string& account) const
{
    std::string secret;
    const bool found = os::readGenericCredential(target(account), secret);
    // Whatever a failed read left in the buffer is dropped.
    return {found, found ? secret : std::string()};
}

void keychain::write(const std::string& account, const std::string& secret) const
{
    const std::uint32_t error = os::writeGenericCredential(target(account), secret);
    if (error != os::CredError::Success)
        throw keychain_error("CredWriteW() - errno " + std::to_string(error));
}

} // namespace zel
