#pragma once

#include "ploom/PloomMessage.h"

namespace ploom::response_parser {

// Throws ploom::Exception unless the reply's major protocol version is 0 (a missing header counts
// as version 0.0.0).
void checkProtocolVersion(const PloomMessage& reply);
// For a reply of another kind than expected: always throws (the error reply's own exception for an
// ErrorResponse).
[[noreturn]] void handleUnspecifiedResponse(const PloomMessage& reply);
// Always throws: ploom::NotLoggedInException for not_authenticated and authentication_failed,
// ploom::Exception for every other type.
[[noreturn]] void handleErrorResponse(const PloomMessage& reply);

// The whole check of one reply: the version first, then the case.
void checkReply(const PloomMessage& reply, PloomMessage::MessageTypeCase expected);

} // namespace ploom::response_parser
