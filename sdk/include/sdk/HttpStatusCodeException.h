#pragma once

#include "sdk/Exception.h"

namespace zel::cloud::sdk {

/// A server-side HTTP status (500 to 599). Its code is always 3.
class HttpStatusCodeException : public Exception {
public:
    explicit HttpStatusCodeException(std::int32_t statusCode);
    HttpStatusCodeException(const HttpStatusCodeException&) = default;
    ~HttpStatusCodeException() override = default;

    std::int32_t statusCode;
};

} // namespace zel::cloud::sdk
