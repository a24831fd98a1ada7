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

/// The text of a cancelled request (code 10); it links to the build's support page.
std::string cancelledText();

} // namespace zel::cloud::sdk
