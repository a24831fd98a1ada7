/*
 * Routes credential reads and writes to one process-wide store that can be replaced at run time.
 * If none is installed, the first use puts the secret service store in place. The installed
 * pointer is guarded by one mutex, which is released before the store itself is called, so a store
 * has to do its own locking, as the in-memory one does.
 */
#include "oslayer/Credentials.h"

#include <map>
#include <mutex>

namespace zel::os {

namespace {

class MemoryCredentials : public CredentialStore {
public:
    bool read(std::string_view target, std::string& secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_entries.find(std::string(target));
        // A missing target empties the caller's string, so no earlier secret stays in it; the
        // return value tells missing from stored but empty.
        secret = found == m_entries.end() ? std::string() : found->second;
        return found != m_entries.end();
    }

    std::uint32_t write(std::string_view target, std::string_view secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries[std::string(target)] = std::string(secret);
        return CredError::Success;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_entries;
};

std::mutex& storeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Call only with storeMutex() held: the reference gives direct access to the shared pointer.
std::shared_ptr<CredentialStore>& installedStore()
{
    static std::shared_ptr<CredentialStore> store;
    return store;
}

// Returns its own reference, so a store replaced by another thread lives on until the running call
// is done with it.
std::shared_ptr<CredentialStore> currentStore()
{
    std::lock_guard<std::mutex> lock(storeMutex());
    if (!installedStore())
        installedStore() = secretServiceCredentials();
    return installedStore();
}

} // namespace

std::shared_ptr<CredentialStore> memoryCredentials() { return std::make_shared<MemoryCredentials>(); }

// Hands back the previous store for a later restore. It is null if nothing was installed or used
// yet; installing null makes the next use choose the default again.
std::shared_ptr<CredentialStore> installCredentialStore(std::shared_ptr<CredentialStore> store)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    std::shared_ptr<CredentialStore> previous = installedStore();
    installedStore() = std::move(store);
    return previous;
}

bool readGenericCredential(std::string_view target, std::string& secret) { return currentStore()->read(target, secret); }

std::uint32_t writeGenericCredential(std::string_view target, std::string_view secret)
{
    return currentStore()->write(target, secret);
}

} // namespace zel::os
