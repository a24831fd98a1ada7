/*
 * Loads the service's data from one JSON file and guards the parts that change while requests run.
 * load() fills the public lists, which have no lock, while users and metalink documents sit behind
 * two separate mutexes and are handed out as copies. keepAccountsIn() merges accounts saved by
 * earlier runs and names the file that addUser() then rewrites for each new account. Users from
 * the data file are checked by plain password, reloaded accounts by salted digest.
 */
#include "devservice/Catalogue.h"

#include "StateFile.h"

#include <cpprest/json.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace zel::devservice {

namespace {

using utility::conversions::to_utf8string;

std::string text(const web::json::value& object, const char* key)
{
    // A missing field reads as an empty string, but a field that is not a string throws, which
    // load() reports as an invalid catalogue.
    const auto name = utility::conversions::to_string_t(key);
    return object.has_field(name) ? to_utf8string(object.at(name).as_string()) : std::string();
}

const web::json::array& arrayOf(const web::json::value& object, const char* key)
{
    // Static, because the function returns a reference that must still be valid after the call
    // when the field is missing.
    static const web::json::value empty = web::json::value::array();
    const auto name = utility::conversions::to_string_t(key);
    return object.has_field(name) ? object.at(name).as_array() : empty.as_array();
}

std::string hexOf(const unsigned char* bytes, std::size_t size)
{
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The high four bits come first: byte 0x3f becomes "3f", so the text is twice as long as
        // the input.
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 15];
    }
    return text;
}

// A slow salted digest, so that a kept account file does not give its passwords away.
std::string passwordDigestOf(const std::string& password, const std::string& salt)
{
    unsigned char digest[32];
    // The salt goes in as its hex text, not as the bytes behind it. The same text is stored and
    // read back, and a change to the form, the 60000 iterations or the hash would make the kept
    // digests stop matching.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
            reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 60000,
            EVP_sha256(), sizeof(digest), digest)
        != 1)
        throw std::runtime_error("cannot digest a password");
    return hexOf(digest, sizeof(digest));
}

std::string newSalt()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        throw std::runtime_error("no random bytes for a salt");
    return hexOf(bytes, sizeof(bytes));
}

template <typename Message>
Message messageFromJson(const web::json::value& value)
{
    Message message;
    // The value passes through JSON text because the two libraries share no type. With the
    // parser's default options an unknown field is an error, so a misspelt name in the data file
    // stops the load.
    const auto status = google::protobuf::util::JsonStringToMessage(to_utf8string(value.serialize()), &message);
    if (!status.ok())
        throw std::runtime_error(status.ToString());
    return message;
}

} // namespace

// Written by hand because a mutex cannot be moved: the new object gets fresh ones and the old
// one's are not locked. Move a catalogue only before other threads use it, and list each new
// member here, or it is silently left behind.
Catalogue::Catalogue(Catalogue&& other) noexcept
    : applicationToken(std::move(other.applicationToken))
    , resources(std::move(other.resources))
    , toggles(std::move(other.toggles))
    , changelogs(std::move(other.changelogs))
    , artifacts(std::move(other.artifacts))
    , servedMetalinks(std::move(other.servedMetalinks))
    , productHints(std::move(other.productHints))
    , m_metalinks(std::move(other.m_metalinks))
    , m_users(std::move(other.m_users))
    , m_addedUsers(std::move(other.m_addedUsers))
    , m_accountsFile(std::move(other.m_accountsFile))
{
}

bool Catalogue::User::acceptsPassword(const std::string& given) const
{
    // An empty digest marks a user whose password is held as plain text, from the data file or
    // created in this run.
    if (passwordDigest.empty())
        return given == password;
    const std::string digest = passwordDigestOf(given, passwordSalt);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be
    // compared first; its running time does not depend on where the digests differ.
    return digest.size() == passwordDigest.size()
        && CRYPTO_memcmp(digest.data(), passwordDigest.data(), digest.size()) == 0;
}

Catalogue Catalogue::load(const std::string& dataFile)
{
    std::ifstream file(dataFile);
    if (!file)
        throw std::runtime_error("cannot open the data file " + dataFile);
    std::stringstream content;
    content << file.rdbuf();

    Catalogue catalogue;
    try {
        const web::json::value root = web::json::value::parse(content.str());
        catalogue.applicationToken = text(root, "applicationToken");
        for (const auto& user : arrayOf(root, "users")) {
            User entry{text(user, "username"), text(user, "password"), text(user, "userId"), {}};
            for (const auto& upid : arrayOf(user, "ownedProducts"))
                entry.ownedProducts.push_back(to_utf8string(upid.as_string()));
            catalogue.m_users.push_back(std::move(entry));
        }
        for (const auto& mapping : arrayOf(root, "resources"))
            catalogue.resources.push_back(messageFromJson<Mapping>(mapping));
        for (const auto& product : arrayOf(root, "toggles")) {
            // Indexing creates the entry even when the product has no toggles, so such a product
            // answers with an empty list instead of a 404. A UPID listed twice adds to the same
            // list.
            Toggles& list = catalogue.toggles[text(product, "upid")];
            for (const auto& toggle : arrayOf(product, "featureToggles"))
                list.emplace_back(text(toggle, "key"), text(toggle, "value"));
        }
        // A later entry for the same UPID replaces the earlier one.
        for (const auto& entry : arrayOf(root, "changelogs"))
            catalogue.changelogs[text(entry, "upid")] = text(entry, "html");
        for (const char* type : {"full-products", "updates", "players"}) {
            // "downloads" must be present, since at() throws without it, while each of the three
            // lists inside may be missing and then stays empty.
            auto& list = catalogue.artifacts[type];
            for (const auto& artifact : arrayOf(root.at(U("downloads")), type))
                list.push_back(messageFromJson<zel::cloud::api::download::Artifact>(artifact));
        }
        for (const auto& entry : arrayOf(root, "metalinks")) {
            ServedMetalink served{text(entry, "path"), text(entry, "file"), 0};
            if (entry.has_field(U("sampleSize")))
                served.sampleSize = entry.at(U("sampleSize")).as_number().to_uint64();
            if (served.path.empty() || served.file.empty())
                throw std::runtime_error("a metalink needs a path and a file");
            catalogue.servedMetalinks.push_back(std::move(served));
        }
        catalogue.productHints = text(root, "productHints");
    } catch (const std::exception& e) {
        // Wraps parse, type and message errors alike, so that the caller sees which file was at
        // fault.
        throw std::runtime_error("the data file " + dataFile + " is not a valid catalogue: " + e.what());
    }
    return catalogue;
}

std::optional<std::string> Catalogue::metalink(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    const auto found = m_metalinks.find(path);
    return found == m_metalinks.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Replaces the whole set, dropping paths not in the new one; setMetalink changes or adds a single
// path.
void Catalogue::setMetalinks(std::map<std::string, std::string> documents)
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    m_metalinks = std::move(documents);
}

void Catalogue::setMetalink(const std::string& path, const std::string& document)
{
    std::lock_guard<std::mutex> lock(m_metalinksMutex);
    m_metalinks[path] = document;
}

std::optional<Catalogue::User> Catalogue::findUser(const std::string& username) const
{
    // The user is returned as a copy, because addUser may make the vector move its elements as
    // soon as the lock is released.
    std::lock_guard<std::mutex> lock(m_usersMutex);
    for (const User& user : m_users) {
        if (user.username == username)
            return user;
    }
    return std::nullopt;
}

bool Catalogue::addUser(const User& user)
{
    // One lock covers the duplicate check and the insertion, so two requests cannot both add the
    // same name or identifier.
    std::lock_guard<std::mutex> lock(m_usersMutex);
    for (const User& existing : m_users) {
        if (existing.username == user.username || existing.userId == user.userId)
            return false;
    }
    m_users.push_back(user);
    if (!m_accountsFile.empty()) {
        User kept = user;
        // The copy for the file swaps the password for a new salt and its digest. After a restart
        // acceptsPassword therefore takes its digest branch for this account.
        kept.passwordSalt = newSalt();
        kept.passwordDigest = passwordDigestOf(user.password, kept.passwordSalt);
        kept.password.clear();
        m_addedUsers.push_back(std::move(kept));
        saveAccounts();
    }
    return true;
}

void Catalogue::keepAccountsIn(const std::string& file)
{
    const std::optional<std::string> content = readStateFile(file);
    std::lock_guard<std::mutex> lock(m_usersMutex);
    if (content) {
        try {
            const nlohmann::json state = nlohmann::json::parse(*content);
            for (const auto& account : state.at("accounts")) {
                User user{account.at("username").get<std::string>(), {}, account.at("userId").get<std::string>(),
                    account.at("ownedProducts").get<std::vector<std::string>>(),
                    account.at("salt").get<std::string>(), account.at("passwordDigest").get<std::string>()};
                const bool taken = std::any_of(m_users.begin(), m_users.end(), [&](const User& existing) {
                    return existing.username == user.username || existing.userId == user.userId;
                });
                // An account whose name or identifier the data file already uses does not become a
                // user, but it still joins m_addedUsers, so the next save does not drop it from
                // the file.
                if (!taken)
                    m_users.push_back(user);
                m_addedUsers.push_back(std::move(user));
            }
        } catch (const nlohmann::json::exception&) {
            throw std::runtime_error("the state file " + file + " does not hold accounts");
        }
    }
    // Set last, so a file that cannot be read as accounts is never taken as the place to save to,
    // and is not overwritten. Until this is set, addUser keeps accounts in memory only.
    m_accountsFile = file;
}

// Writes the full list each time. The caller must hold m_usersMutex, as addUser does; locking it
// here again would be a second lock on the same thread.
void Catalogue::saveAccounts() const
{
    nlohmann::json accounts = nlohmann::json::array();
    for (const User& user : m_addedUsers)
        accounts.push_back({{"username", user.username},
            {"userId", user.userId},
            {"ownedProducts", user.ownedProducts},
            {"salt", user.passwordSalt},
            {"passwordDigest", user.passwordDigest}});
    // A failed write is only logged: the account stays usable for this run.
    if (!writeStateFile(m_accountsFile, nlohmann::json{{"accounts", accounts}}.dump()))
        std::cerr << "velmo-devservice: cannot write the accounts to " << m_accountsFile << "\n";
}

} // namespace zel::devservice
