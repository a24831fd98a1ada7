#pragma once

#include "velmo/api/download/proto/artifact.pb.h"
#include "velmo/api/product/proto/resource_all_list.pb.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::devservice {

/// The sample data the service answers from: accounts with their products, resources, toggles,
/// changelogs, download metadata and metalink documents. Loaded from a JSON data file; accounts
/// created through the service are added in memory.
class Catalogue
{
public:
    struct User
    {
        std::string username;
        std::string password;
        std::string userId;
        std::vector<std::string> ownedProducts;
    };
    using Mapping = zel::cloud::api::product::resource_all_list::ServerToClient_UpidResourceMapping;
    using Toggles = std::vector<std::pair<std::string, std::string>>;

    /// Throws std::runtime_error naming the file and the fault.
    static Catalogue load(const std::string& dataFile);

    Catalogue() = default;
    Catalogue(Catalogue&& other) noexcept;

    std::optional<User> findUser(const std::string& username) const;
    /// False when the name is taken.
    bool addUser(const User& user);

    std::string applicationToken;
    std::vector<Mapping> resources;
    std::map<std::string, Toggles> toggles;
    std::map<std::string, std::string> changelogs;
    /// Download type word ("full-products", "updates", "players") to its artifacts.
    std::map<std::string, std::vector<zel::cloud::api::download::Artifact>> artifacts;
    /// Path after "/download" to the metalink document.
    std::map<std::string, std::string> metalinks;

private:
    mutable std::mutex m_usersMutex;
    std::vector<User> m_users;
};

} // namespace zel::devservice
