#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

using zel::commons::UPID;
using zel::commons::VersionNumber;

struct LogInData
{
    std::string username;
    std::string password;
};

/// The refresh token is not request data: it is the bearer the refresh task is created with.
struct RefreshTokenData
{
};

struct AccountCreationData
{
    std::string email;
    std::string email_repeat;
    std::string password;
    std::string password_repeat;
    std::string first_name;
    std::string last_name;
    std::string country;
    std::string language;
};

struct ChangelogRequest
{
    UPID upid;
    VersionNumber fromVersion;
    VersionNumber toVersion;
};

struct ProductDownloadMetadataRequest
{
    /// Any other value means that no type was given.
    enum Type : std::int32_t { FullProducts = 1, Updates = 2, Players = 3 };

    Type type = static_cast<Type>(0);
    UPID upid;
};

} // namespace zel::cloud::sdk
