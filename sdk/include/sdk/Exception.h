#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zel::cloud::sdk {

/// Every failure of the service client: a code (see ErrorCodes.h) and a text.
class Exception : public std::exception {
public:
    Exception(std::int32_t code, std::string text);
    Exception(const Exception&) = default;
    ~Exception() override = default;

    const char* what() const noexcept override { return text.c_str(); }

    std::int32_t code;
    std::string text;
};

} // namespace zel::cloud::sdk
