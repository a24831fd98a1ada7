/*
 * Turns a protobuf message into a byte vector sized up front, and reports failure as an exception.
 */
#include "sdk/SerializeMessage.h"

#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"

#include <climits>

namespace zel::cloud::sdk {

std::vector<unsigned char> serializeMessage(const google::protobuf::MessageLite& message)
{
    const std::size_t size = message.ByteSizeLong();
    // SerializeToArray takes an int, so a larger size would not survive the cast below.
    if (size > static_cast<std::size_t>(INT_MAX))
        throw Exception(SerializationFailedCode, std::string());
    std::vector<unsigned char> bytes(size);
    if (!message.SerializeToArray(bytes.data(), static_cast<int>(size)))
        throw Exception(SerializationFailedCode, std::string());
    return bytes;
}

} // namespace zel::cloud::sdk
