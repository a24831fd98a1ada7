#pragma once

#include "velmo/api/download/proto/artifact.pb.h"
#include "velmo/api/product/proto/resource_all_list.pb.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::devservice {

/// The sample data the service answers from: accounts with their products, resources, toggles,
/// changelogs, download metadata and the served files that metalinks describe. Loaded from a JSON data file; accounts
/// created through the service are added in memory, and kept in a file when one is given.
class Catalogue {
public:
    struct User {
        std::string username;
        std::string password;
        std::string userId;
        std::vector<std::string> ownedProducts;
        /// An account read back from the kept file has no password, only its salted digest.
        std::string passwordSalt = {};
        std::string passwordDigest = {};

        bool acceptsPassword(const std::string& given) const;
    };
    using Mapping = zel::cloud::api::product::resource_all_list::ServerToClient_UpidResourceMapping;
    using Toggles = std::vector<std::pair<std::string, std::string>>;
    /// A metalink that the service builds at start from one of its served files.
    struct ServedMetalink {
        /// The path after "/download" that answers it.
        std::string path;
        /// Relative to the served folder; its base name is the file name the metalink gives.
        std::string file;
        /// Bytes the service makes when the folder lacks the file; 0: the file must be there.
        std::uint64_t sampleSize = 0;
    };

    /// Throws std::runtime_error naming the file and the fault.
    static Catalogue load(const std::string& dataFile);

    Catalogue() = default;
    Catalogue(Catalogue&& other) noexcept;

    std::optional<User> findUser(const std::string& username) const;
    /// False when the name or the user identifier is taken.
    bool addUser(const User& user);
    /// Keeps the accounts added from now on in this file (with salted password digests), after
    /// adding the ones it already holds. Throws std::runtime_error naming the file when it cannot
    /// be read or is not an account file.
    void keepAccountsIn(const std::string& file);

    std::string applicationToken;
    std::vector<Mapping> resources;
    std::map<std::string, Toggles> toggles;
    std::map<std::string, std::string> changelogs;
    /// Download type word ("full-products", "updates", "players") to its artifacts.
    std::map<std::string, std::vector<zel::cloud::api::download::Artifact>> artifacts;
    std::vector<ServedMetalink> servedMetalinks;
    /// The product-hints file answered at "/static/phints" when the service is given none,
    /// relative to the served folder (taken from the build's samples when missing); empty: none.
    std::string productHints;
    /// The metalink document answered at "/download" + path; the service builds them at start.
    std::optional<std::string> metalink(const std::string& path) const;
    void setMetalinks(std::map<std::string, std::string> documents);
    void setMetalink(const std::string& path, const std::string& document);

private:
    mutable std::mutex m_metalinksMutex;
    std::map<std::string, std::string> m_metalinks;
    /// Writes the kept accounts, if a file is given; called with the users' mutex held.
    void saveAccounts() const;

    mutable std::mutex m_usersMutex;
    std::vector<User> m_users;
    /// The accounts added through the service, as the kept file holds them.
    std::vector<User> m_addedUsers;
    std::string m_accountsFile;
};

} // namespace zel::devservice
