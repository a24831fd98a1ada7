#pragma once

#include "sdk/ApiException.h"
#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"
#include "sdk/HttpStatusCodeException.h"

#include "velmo/api/proto/response.pb.h"

#include <cpprest/json.h>

#include <vector>

namespace zel::cloud::sdk {

/// Parses a status-200 reply body as the task's reply message: it must parse, carry every
/// required field and not say ERROR in its head.
template <typename Message>
Message parseReply(const std::vector<unsigned char>& body)
{
    try {
        Message message;
        if (!message.ParsePartialFromArray(body.data(), static_cast<int>(body.size())) || !message.IsInitialized())
            throw Exception(ReplyParseFailedCode, std::string());
        if (message.response_head().status() != zel::cloud::api::base::ResponseHead::OK)
            throw ApiException("response_error", "response has an error", 1, nullptr);
        return message;
    } catch (const Exception&) {
        throw;
    } catch (...) {
        throw Exception(ReplyParseFailedCode, std::string());
    }
}

/// Reads the protocol-buffer error body of a reply that is neither 200 nor a server error;
/// always throws (code 8 for an expired token, an ApiException otherwise).
[[noreturn]] void parseErrorBody(const std::vector<unsigned char>& body);

/// The same for an error body that arrived as JSON.
[[noreturn]] void parseJsonErrorBody(const web::json::value& body);

} // namespace zel::cloud::sdk
