#pragma once

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

/// The codes of Exception.
enum ErrorCode : std::int32_t {
    ApiErrorCode = 0,
    OtherFailureCode = 1,
    HttpStatusCode = 3,
    NetworkErrorCode = 4,
    InvalidChangelogRangeCode = 5,
    SerializationFailedCode = 6,
    ReplyParseFailedCode = 7,
    TokenExpiredCode = 8,
    RealtimeClientUnusableCode = 9,
    CancelledCode = 10,
    UnparsableErrorCode = 11,
};

/// The error id with which the service says that the access token has expired.
inline const char* const tokenExpiredErrorId = "base-token_expired_error";

/// Address of the support page that the cancellation text links to.
#ifndef ORVANE_SUPPORT_URL
#define ORVANE_SUPPORT_URL "https://support.velmora.example/community/posts/new"
#endif

/// The text of a cancelled request (code 10).
std::string cancelledText();

} // namespace zel::cloud::sdk
