#pragma once

#include <google/protobuf/message_lite.h>

#include <vector>

namespace zel::cloud::sdk {

/// The message's exact encoded bytes; a failed serialisation throws Exception code 6.
std::vector<unsigned char> serializeMessage(const google::protobuf::MessageLite& message);

} // namespace zel::cloud::sdk
