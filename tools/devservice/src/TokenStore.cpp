/*
 * Issues access and refresh tokens and checks them later, keeping only the digest of each, so the
 * plain text leaves with the returned value. issue() makes a pair for a user, refresh() makes
 * further access tokens, and use() checks one and counts its uses down. The maps and the switches
 * that expire or reject tokens share m_mutex. keepIn() loads a state file and makes it the target
 * of save().
 */
#include "devservice/TokenStore.h"

#include "StateFile.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <iostream>
#include <stdexcept>

namespace zel::devservice {

// Each byte gives two hex digits, high half first (0xa7 becomes "a7"), so 16 bytes add 32
// characters to the prefix.
std::string TokenStore::newToken(const char* prefix)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        throw std::runtime_error("no random bytes for a token");
    static const char digits[] = "0123456789abcdef";
    std::string token = prefix;
    for (const unsigned char byte : bytes) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}

void TokenStore::keepIn(const std::string& file)
{
    const std::optional<std::string> content = readStateFile(file);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (content) {
        try {
            const nlohmann::json state = nlohmann::json::parse(*content);
            for (const auto& [digest, username] : state.at("refresh").items())
                m_refresh[digest] = username.get<std::string>();
            for (const auto& [digest, token] : state.at("access").items())
                m_access[digest] = AccessToken{token.at("user").get<std::string>(), token.at("expired").get<bool>(), {}};
        } catch (const nlohmann::json::exception&) {
            throw std::runtime_error("the state file " + file + " does not hold tokens");
        }
    }
    // Set last: content that does not hold tokens throws before this, so the file does not become
    // the target of save().
    m_file = file;
}

// The caller holds m_mutex; locking it again here would deadlock. A failed write is only reported,
// and the tokens in memory stay usable.
void TokenStore::save() const
{
    if (m_file.empty())
        return;
    nlohmann::json state = {{"refresh", nlohmann::json::object()}, {"access", nlohmann::json::object()}};
    for (const auto& [digest, username] : m_refresh)
        state["refresh"][digest] = username;
    for (const auto& [digest, token] : m_access)
        state["access"][digest] = {{"user", token.username}, {"expired", token.expired}};
    if (!writeStateFile(m_file, state.dump()))
        std::cerr << "velmo-devservice: cannot write the tokens to " << m_file << "\n";
}

TokenStore::Pair TokenStore::issue(const std::string& username)
{
    Pair pair{newToken("acc-"), newToken("ref-")};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_access[sha256Hex(pair.access)] = AccessToken{username, false, m_usesForNewTokens};
    m_refresh[sha256Hex(pair.refresh)] = username;
    save();
    return pair;
}

// The refresh token is not used up and access tokens given earlier are kept, so one sign-in can be
// refreshed repeatedly.
std::optional<std::string> TokenStore::refresh(const std::string& refreshToken)
{
    const std::string digest = sha256Hex(refreshToken);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_refresh.find(digest);
    if (found == m_refresh.end() || m_rejectAll || m_rejected.count(digest) != 0)
        return std::nullopt;
    std::string access = newToken("acc-");
    m_access[sha256Hex(access)] = AccessToken{found->second, false, m_usesForNewTokens};
    save();
    return access;
}

TokenStore::Check TokenStore::use(const std::string& accessToken, std::string& username)
{
    const std::string digest = sha256Hex(accessToken);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_access.find(digest);
    if (found == m_access.end())
        return Check::Unknown;
    AccessToken& token = found->second;
    // With 2 uses left, two calls return Valid and bring the count to 0; the third finds 0, marks
    // the token expired and returns Expired.
    if (token.usesLeft) {
        if (*token.usesLeft <= 0)
            token.expired = true;
        else
            --*token.usesLeft;
    }
    if (token.expired)
        return Check::Expired;
    username = token.username;
    return Check::Valid;
}

void TokenStore::expireAllNow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_access)
        entry.second.expired = true;
    save();
}

// Without a value only tokens made from now on are unlimited; those already issued keep their
// count. With one, existing tokens start counting anew, but one already expired stays so.
void TokenStore::expireAfterUses(std::optional<int> uses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_usesForNewTokens = uses;
    if (!uses)
        return;
    for (auto& entry : m_access)
        entry.second.usesLeft = uses;
}

void TokenStore::rejectRefreshToken(const std::string& refreshToken)
{
    const std::string digest = sha256Hex(refreshToken);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejected.insert(digest);
}

// Switching it off again restores the refresh tokens, except those rejected one by one.
void TokenStore::rejectAllRefreshTokens(bool reject)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejectAll = reject;
}

} // namespace zel::devservice
