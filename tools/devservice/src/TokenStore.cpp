#include "devservice/TokenStore.h"

#include <random>

namespace zel::devservice {

std::string TokenStore::newToken(const char* prefix)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string token = prefix;
    for (int i = 0; i < 32; ++i)
        token.push_back(digits[generator() % 16]);
    return token;
}

TokenStore::Pair TokenStore::issue(const std::string& username)
{
    Pair pair{newToken("acc-"), newToken("ref-")};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_access[pair.access] = AccessToken{username, false, m_usesForNewTokens};
    m_refresh[pair.refresh] = username;
    return pair;
}

std::optional<std::string> TokenStore::refresh(const std::string& refreshToken)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_refresh.find(refreshToken);
    if (found == m_refresh.end() || m_rejectAll || m_rejected.count(refreshToken) != 0)
        return std::nullopt;
    std::string access = newToken("acc-");
    m_access[access] = AccessToken{found->second, false, m_usesForNewTokens};
    return access;
}

TokenStore::Check TokenStore::use(const std::string& accessToken, std::string& username)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_access.find(accessToken);
    if (found == m_access.end())
        return Check::Unknown;
    AccessToken& token = found->second;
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
}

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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejected.insert(refreshToken);
}

void TokenStore::rejectAllRefreshTokens(bool reject)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejectAll = reject;
}

} // namespace zel::devservice
