#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace zel::devservice {

/// Access and refresh tokens that the service has issued, with the knobs tests turn: expire
/// access tokens now or after a number of uses, refuse refresh tokens. Tokens are known by their
/// SHA-256 only, so that a kept state file holds nothing that signs anyone in.
class TokenStore {
public:
    enum class Check {
        Valid,
        Expired,
        Unknown
    };

    struct Pair {
        std::string access;
        std::string refresh;
    };

    /// Keeps the tokens in this file from now on, after taking over the ones it already holds, so
    /// that a token issued by one run of the service is valid in the next. Throws
    /// std::runtime_error naming the file when it cannot be read or is not a token file.
    void keepIn(const std::string& file);

    Pair issue(const std::string& username);
    /// A new access token for a valid refresh token; empty when the token is unknown or refused.
    std::optional<std::string> refresh(const std::string& refreshToken);
    /// Checks an access token and counts one use; fills in the user when valid.
    Check use(const std::string& accessToken, std::string& username);

    void expireAllNow();
    /// Every current access token, and each one issued from now on, expires after n more uses;
    /// std::nullopt lifts the limit for tokens issued afterwards.
    void expireAfterUses(std::optional<int> uses);
    void rejectRefreshToken(const std::string& refreshToken);
    void rejectAllRefreshTokens(bool reject);

private:
    struct AccessToken {
        std::string username;
        bool expired = false;
        std::optional<int> usesLeft;
    };

    static std::string newToken(const char* prefix);
    /// Writes the kept file, if any; called with the mutex held.
    void save() const;

    std::mutex m_mutex;
    /// By the digest of the token.
    std::map<std::string, AccessToken> m_access;
    std::map<std::string, std::string> m_refresh;
    std::set<std::string> m_rejected;
    bool m_rejectAll = false;
    std::optional<int> m_usesForNewTokens;
    std::string m_file;
};

} // namespace zel::devservice
