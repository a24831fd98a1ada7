// Generic credentials in the Secret Service of the session bus, through libsecret.
#include "oslayer/Credentials.h"

// The item-path calls, which need no item objects, are in the part of the API marked unstable.
#define SECRET_API_SUBJECT_TO_CHANGE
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

// Item paths of a search; freed with the object.
struct Paths {
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    ~Paths()
    {
        g_strfreev(unlocked);
        g_strfreev(locked);
    }
};

class SecretServiceCredentials : public CredentialStore {
public:
    // Paths and secrets only, no item objects: a search and one secret transfer.
    bool read(std::string_view target, std::string& secret) override
    {
        secret.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        GObjectPtr<SecretService> service = connect();
        if (!service)
            return false;
        Paths paths;
        if (!search(service.get(), std::string(target), paths))
            return false;
        // A locked item would need the user to unlock it: only unlocked ones count.
        for (gchar** path = paths.unlocked; path && *path; ++path) {
            GError* error = nullptr;
            SecretValue* value = secret_service_get_secret_for_dbus_path_sync(service.get(), *path, nullptr, &error);
            clearError(error);
            if (!value)
                continue;
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            secret.assign(bytes, length);
            secret_value_unref(value);
            return true;
        }
        return false;
    }

    std::uint32_t write(std::string_view target, std::string_view secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        GObjectPtr<SecretService> service = connect();
        if (!service)
            return CredError::NoSuchLogonSession;
        const std::string collection = unlockedDefaultCollection(service.get());
        // Storing into a locked collection would ask the user to unlock it.
        if (collection.empty())
            return CredError::NoSuchLogonSession;

        const std::string name(target);
        Paths existing;
        search(service.get(), name, existing);

        GHashTable* properties = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, (GDestroyNotify)g_variant_unref);
        g_hash_table_insert(properties, (gpointer) "org.freedesktop.Secret.Item.Label",
            g_variant_ref_sink(g_variant_new_string(name.c_str())));
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "target", name.c_str());
        g_variant_builder_add(&attributes, "{ss}", "xdg:schema", credentialSchema()->name);
        g_hash_table_insert(properties, (gpointer) "org.freedesktop.Secret.Item.Attributes",
            g_variant_ref_sink(g_variant_builder_end(&attributes)));
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
        GError* error = nullptr;
        gchar* created = secret_service_create_item_dbus_path_sync(service.get(), collection.c_str(), properties, value,
            SECRET_ITEM_CREATE_REPLACE, nullptr, &error);
        secret_value_unref(value);
        g_hash_table_unref(properties);
        clearError(error);
        if (!created)
            return CredError::NoSuchLogonSession;
        // Create or replace: every other item of this target goes, also one another program
        // stored, so that one remains.
        for (gchar** path = existing.unlocked; path && *path; ++path) {
            if (std::string(*path) != created) {
                secret_service_delete_item_dbus_path_sync(service.get(), *path, nullptr, &error);
                clearError(error);
            }
        }
        g_free(created);
        return CredError::Success;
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

    static bool search(SecretService* service, const std::string& target, Paths& paths)
    {
        auto attributes = attributesOf(target);
        GError* error = nullptr;
        const bool done = secret_service_search_for_dbus_paths_sync(
            service, credentialSchema(), attributes.get(), nullptr, &paths.unlocked, &paths.locked, &error);
        clearError(error);
        return done;
    }

    // The path of the default collection when it exists and is unlocked, else empty.
    static std::string unlockedDefaultCollection(SecretService* service)
    {
        GError* error = nullptr;
        gchar* path = secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &error);
        clearError(error);
        if (!path)
            return std::string();
        std::string collection = path;
        g_free(path);
        GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
            g_dbus_proxy_get_name(G_DBUS_PROXY(service)), collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &error);
        clearError(error);
        if (!reply)
            return std::string();
        GVariant* locked = nullptr;
        g_variant_get(reply, "(v)", &locked);
        const bool isLocked = !g_variant_is_of_type(locked, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(locked);
        g_variant_unref(locked);
        g_variant_unref(reply);
        return isLocked ? std::string() : collection;
    }

    std::mutex m_mutex;
};

} // namespace

std::shared_ptr<CredentialStore> secretServiceCredentials() { return std::make_shared<SecretServiceCredentials>(); }

} // namespace zel::os
