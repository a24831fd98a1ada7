/*
 * Builds the service error: the Exception base gets code 0 and the message, read before the member
 * moves it away.
 */
#include "sdk/ApiException.h"

namespace zel::cloud::sdk {

ApiException::ApiException(std::string errorId, std::string errorMessage, std::int32_t developerError,
    std::shared_ptr<std::vector<ApiFieldError>> fieldErrors)
    : Exception(0, errorMessage)
    , errorId(std::move(errorId))
    , errorMessage(std::move(errorMessage))
    , developerError(developerError)
    , fieldErrors(std::move(fieldErrors))
{
}

} // namespace zel::cloud::sdk
