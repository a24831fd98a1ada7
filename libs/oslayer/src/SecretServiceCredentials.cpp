// Generic credentials in the Secret Service of the session bus, through libsecret.
#include "oslayer/Credentials.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace zel::os {

namespace {

// Found by the "target" attribute alone, whichever program stored the item: the schema's own
// name is not matched, as a generic credential is found by its target only.
const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {"com.velmora.GenericCredential", SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}, 0, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

struct GObjectRelease {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct AttributesRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::unique_ptr<GHashTable, AttributesRelease> attributesOf(const std::string& target)
{
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("target"), g_strdup(target.c_str()));
    return std::unique_ptr<GHashTable, AttributesRelease>(table);
}

void clearError(GError*& error)
{
    if (error)
        g_error_free(error);
    error = nullptr;
}

class SecretServiceCredentials : public CredentialStore {
public:
    bool read(std::string_view target, std::string& secret) override
    {
        secret.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        GObjectPtr<SecretService> service = connect();
        if (!service)
            return false;
        GList* items = search(service.get(), std::string(target));
        bool found = false;
        for (GList* entry = items; entry && !found; entry = entry->next) {
            auto* item = static_cast<SecretItem*>(entry->data);
            // A locked item would need the user to unlock it: it counts as missing.
            if (secret_item_get_locked(item))
                continue;
            SecretValue* value = secret_item_get_secret(item);
            if (!value)
                continue;
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            secret.assign(bytes, length);
            secret_value_unref(value);
            found = true;
        }
        g_list_free_full(items, g_object_unref);
        return found;
    }

    std::uint32_t write(std::string_view target, std::string_view secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        GObjectPtr<SecretService> service = connect();
        if (!service)
            return CredError::NoSuchLogonSession;
        GError* error = nullptr;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        clearError(error);
        // Storing into a locked collection would ask the user to unlock it.
        if (!collection || secret_collection_get_locked(collection.get()))
            return CredError::NoSuchLogonSession;

        const std::string name(target);
        // Create or replace: whatever items of this target exist go first, so that one remains.
        GList* items = search(service.get(), name);
        for (GList* entry = items; entry; entry = entry->next) {
            auto* item = static_cast<SecretItem*>(entry->data);
            if (!secret_item_get_locked(item)) {
                secret_item_delete_sync(item, nullptr, &error);
                clearError(error);
            }
        }
        g_list_free_full(items, g_object_unref);

        auto attributes = attributesOf(name);
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
        GObjectPtr<SecretItem> created(secret_item_create_sync(collection.get(), credentialSchema(), attributes.get(),
            name.c_str(), value, SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
        secret_value_unref(value);
        const bool stored = created != nullptr && error == nullptr;
        clearError(error);
        return stored ? CredError::Success : CredError::NoSuchLogonSession;
    }

private:
    // The service on the bus that DBUS_SESSION_BUS_ADDRESS names; null when there is none.
    // Without an address nothing is tried: no bus is started on the user's behalf.
    static GObjectPtr<SecretService> connect()
    {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address)
            return nullptr;
        // The session bus of a process is the one it met first, as in a desktop session.
        GError* error = nullptr;
        GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
        clearError(error);
        if (!service)
            return nullptr;
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service.get()));
        if (!owner)
            return nullptr;
        g_free(owner);
        return service;
    }

    static GList* search(SecretService* service, const std::string& target)
    {
        auto attributes = attributesOf(target);
        GError* error = nullptr;
        GList* items = secret_service_search_sync(service, credentialSchema(), attributes.get(),
            SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
        clearError(error);
        return items;
    }

    std::mutex m_mutex;
};

} // namespace

std::shared_ptr<CredentialStore> secretServiceCredentials() { return std::make_shared<SecretServiceCredentials>(); }

} // namespace zel::os
