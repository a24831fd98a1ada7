/*
 * Turns error bodies, protobuf or JSON, into exceptions; neither function returns normally. Both
 * look for the error message in the response head, give the expired-token id its own code and
 * throw other ids as ApiException. Field errors are carried over only from protobuf.
 */
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

namespace base = zel::cloud::api::base;
using utility::conversions::to_string_t;
using utility::conversions::to_utf8string;

void parseErrorBody(const std::vector<unsigned char>& body)
{
    base::ErrorResponse response;
    if (!response.ParseFromArray(body.data(), static_cast<int>(body.size())))
        throw Exception(ReplyParseFailedCode, std::string());
    // Parsing alone proves little, since protobuf tolerates unknown fields; without an error
    // message there is nothing to report.
    if (!response.response_head().has_error_message())
        throw Exception(UnparsableErrorCode, "Unable to parse error message");

    const base::ErrorMessage& errorMessage = response.response_head().error_message();
    // Stays null until the first field error, so no field errors means a null pointer and not an
    // empty vector.
    std::shared_ptr<std::vector<ApiFieldError>> fieldErrors;
    for (const base::FieldError& entry : errorMessage.field_errors()) {
        if (!fieldErrors)
            fieldErrors = std::make_shared<std::vector<ApiFieldError>>();
        fieldErrors->push_back({entry.error().id(), entry.field(), entry.error().message(),
            entry.error().target() == base::Error::DEV ? 1 : 0});
    }

    const base::Error& error = errorMessage.error();
    // Tested before the general throw so that callers can tell expiry by its code alone; the
    // service's text and field errors are dropped.
    if (error.id() == tokenExpiredErrorId)
        throw Exception(TokenExpiredCode, std::string());
    throw ApiException(error.id(), error.message(), error.target() == base::Error::DEV ? 1 : 0, fieldErrors);
}

void parseJsonErrorBody(const web::json::value& body)
{
    // has_field is also false for a value that is not an object, so a JSON array ends here too.
    // The checks come before at(), which throws the library's own exception for an absent key.
    if (!body.has_field(U("response_head")))
        throw ApiException("no_response_head_json", "No response_head in JSON data", 1, nullptr);
    const web::json::value& head = body.at(U("response_head"));
    if (!head.has_field(U("error_message")))
        throw Exception(UnparsableErrorCode, "No error_message in response_head of JSON data");
    const web::json::value& errorMessage = head.at(U("error_message"));
    if (!errorMessage.has_field(U("error")))
        throw Exception(UnparsableErrorCode, "No error in error_message of JSON data");
    const web::json::value& error = errorMessage.at(U("error"));

    // A missing member reads as an empty string, so an error without a message still becomes an
    // ApiException.
    auto text = [&error](const utility::char_t* key) {
        return error.has_field(key) ? to_utf8string(error.at(key).as_string()) : std::string();
    };
    const std::string id = text(U("id"));
    const std::string message = text(U("message"));
    // Only the exact text "DEV" gives 1; a missing target gives 0.
    const int developerError = text(U("target")) == "DEV" ? 1 : 0;
    if (id == tokenExpiredErrorId)
        throw Exception(TokenExpiredCode, std::string());
    throw ApiException(id, message, developerError, nullptr);
}

} // namespace zel::cloud::sdk
