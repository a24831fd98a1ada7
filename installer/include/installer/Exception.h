#pragma once

#include "installer/ErrorCode.h"

#include <cstdint>
#include <exception>
#include <string>

namespace zel::installer {

// Every failure of the installer library: a code of the fixed table and an optional detail.
class Exception : public std::exception {
public:
    explicit Exception(ErrorCode code, std::string detail = {});
    // A code as a number, as read from a log or another build of the library.
    explicit Exception(std::int32_t code, std::string detail = {});

    // The table's text for `code`; "An unknown error occurred" for a code it does not hold.
    std::string message() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // The "unknown" code of this build: 25 in the client's, 24 in Upshift's.
    static std::int32_t unknownCode();
    static ErrorCode unknownError() { return ErrorCode(unknownCode()); }
    static std::string messageOf(std::int32_t code);

    std::int32_t code;
    std::string detail;

private:
    std::string m_what;
};

} // namespace zel::installer
