/*
 * Decides whether a daemon reply may be used and turns every other reply into an exception.
 * checkReply() is the entry: it tests the protocol version, then the reply type, and returns
 * normally only for the expected one.
 */
#include "ploom/ResponseParser.h"

#include "ploom/Exception.h"

#include <string>

namespace ploom::response_parser {

using zel::ploom::daemon::proto::ErrorResponse;
using zel::ploom::daemon::proto::ErrorResponse_Type_descriptor;

void checkProtocolVersion(const PloomMessage& reply)
{
    // Only the major number counts: 0.5.2 is accepted and 1.0.0 is refused.
    const std::uint32_t major = reply.header().version().major();
    if (major != 0) {
        throw Exception("response_parser::checkProtocolVersion(): Received message with incompatible major protocol "
                        "version: "
            + std::to_string(major) + " . Supported major version is " + "0");
    }
}

void handleUnspecifiedResponse(const PloomMessage& reply)
{
    switch (reply.message_type_case()) {
    case PloomMessage::MESSAGE_TYPE_NOT_SET:
        throw Exception("response_parser::handleUnspecifiedResponse(): Received empty message.");
    // Needs no break, since handleErrorResponse() ends in a throw on both of its paths.
    case PloomMessage::kErrorResponse: handleErrorResponse(reply);
    default:
        throw Exception("response_parser::handleUnspecifiedResponse(): Received unexpected response type: "
            + std::to_string(static_cast<int>(reply.message_type_case())));
    }
}

void handleErrorResponse(const PloomMessage& reply)
{
    const ErrorResponse& error = reply.error_response();
    // The daemon may send any number; one that the schema does not declare is reported as "unknown".
    const auto raw = static_cast<std::uint32_t>(error.type());
    // The unsigned cast turns negative numbers into large ones, so 17 and -1 both become 0. The
    // name lookup below is dereferenced unchecked, so the schema must declare every number from 0
    // to 16.
    const int type = raw <= 16 ? static_cast<int>(raw) : 0;
    const std::string text = "response_parser::handleErrorResponse(): Received error "
        + ErrorResponse_Type_descriptor()->FindValueByNumber(type)->name() + ": " + error.message();
    // These two types get their own exception, so callers can ask for a login instead of reporting
    // a general failure.
    if (type == ErrorResponse::not_authenticated || type == ErrorResponse::authentication_failed)
        throw NotLoggedInException(text);
    throw Exception(text);
}

void checkReply(const PloomMessage& reply, PloomMessage::MessageTypeCase expected)
{
    // The version comes first, because the type of a message from another major version cannot be
    // relied on.
    checkProtocolVersion(reply);
    if (reply.message_type_case() != expected)
        handleUnspecifiedResponse(reply);
}

} // namespace ploom::response_parser
