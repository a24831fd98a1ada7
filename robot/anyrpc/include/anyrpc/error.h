#pragma once

#include <cstdint>
#include <string>

namespace anyrpc {

// Every failure in the library. The dispatcher turns one into an XML-RPC fault, so the message
// is what a client sees as the fault string.
class AnyRpcException {
public:
    AnyRpcException(int code, std::string message, std::int64_t offset = 0)
        : code_(code)
        , message_(std::move(message))
        , offset_(offset)
    {
    }

    int code() const { return code_; }
    const std::string& message() const { return message_; }
    const char* what() const { return message_.c_str(); }
    std::int64_t offset() const { return offset_; }
    void setOffset(std::int64_t offset) { offset_ = offset; }

private:
    int code_;
    std::string message_;
    std::int64_t offset_;
};

enum ErrorCode : int {
    AnyRpcErrorInvalidType = -32401,
    AnyRpcErrorStringNotTerminated = -32402,
    AnyRpcErrorSelfAssignment = -32403,
    AnyRpcErrorMemoryAllocation = -32405,
    AnyRpcErrorValueNotValid = -32406,
    AnyRpcErrorIllegalCall = -32407,
    AnyRpcErrorBufferOverrun = -32408,
    AnyRpcErrorValueNotInvalid = -32409,
    AnyRpcErrorMemberCount = -32410,
    AnyRpcErrorElementCount = -32411,
    AnyRpcErrorShutdown = -32412,
    AnyRpcErrorNullInString = -32418,
    AnyRpcErrorInfiniteDouble = -32419,

    AnyRpcErrorParseError = -32700,
    AnyRpcErrorInvalidRequest = -32600,
    AnyRpcErrorMethodNotFound = -32601,
    AnyRpcErrorInvalidParams = -32602,
    AnyRpcErrorInternalError = -32603,
    AnyRpcErrorMethodRedefine = -32604,

    AnyRpcErrorInvalidValue = -32705,
    AnyRpcErrorUnicode = -32710,
    AnyRpcErrorEscape = -32712,
    AnyRpcErrorNumberTooBig = -32715,
    AnyRpcErrorFractionMissing = -32716,
    AnyRpcErrorExponentMissing = -32717,
    AnyRpcErrorTermination = -32718,
    AnyRpcErrorTagInvalid = -32720,
    AnyRpcErrorBase64 = -32724,
};

// Message text followed by a decimal number, the form every numbered message takes.
inline std::string numbered(const char* text, long long number)
{
    return text + std::to_string(number);
}

} // namespace anyrpc
