/*
 * Reports an HTTP status as an Exception with code 3; 404 gives the text "http status code 404".
 */
#include "sdk/HttpStatusCodeException.h"

namespace zel::cloud::sdk {

HttpStatusCodeException::HttpStatusCodeException(std::int32_t statusCode)
    : Exception(3, "http status code " + std::to_string(statusCode))
    , statusCode(statusCode)
{
}

} // namespace zel::cloud::sdk
