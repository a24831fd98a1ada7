#pragma once

#include <google/protobuf/message.h>

#include <string>

namespace zel::cloud::api::test {

// Bytes written by hand: hex digits (spaces between bytes are optional) and ASCII text in single
// quotes, e.g. "0a 02 'r1' 11 000000000000f83f". Throws std::invalid_argument on a malformed text.
std::string wire(const std::string& text);

// Lower-case hex with one space between bytes, so that a failed comparison shows where it differs.
std::string hex(const std::string& bytes);

// Serialises through ByteSizeLong and SerializeToArray, the pair the service client uses.
std::string serialise(const google::protobuf::Message& message);

// Same, without asking for required fields (the runtime's debug checks would otherwise complain).
std::string serialisePartial(const google::protobuf::Message& message);

} // namespace zel::cloud::api::test
