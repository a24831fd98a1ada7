#pragma once

#include "sdk/Exception.h"

#include <memory>
#include <vector>

namespace zel::cloud::sdk {

/// One error about one input field of a request.
struct ApiFieldError {
    std::string errorId;
    std::string field;
    std::string message;
    std::int32_t developerError = 1;
};

/// An error that the account service reported. Its code is always 0.
class ApiException : public Exception {
public:
    ApiException(std::string errorId, std::string errorMessage, std::int32_t developerError,
        std::shared_ptr<std::vector<ApiFieldError>> fieldErrors);
    ApiException(const ApiException&) = default;
    ~ApiException() override = default;

    std::string errorId;
    std::string errorMessage;
    /// 1 when the error is addressed to developers, 0 when to the user.
    std::int32_t developerError;
    /// Null when the error carries no field errors, never an empty vector; shared between copies.
    std::shared_ptr<std::vector<ApiFieldError>> fieldErrors;
};

} // namespace zel::cloud::sdk
