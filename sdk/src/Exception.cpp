/*
 * Builds the SDK's error value, a numeric code with a text, and the HTML message used for
 * cancelled requests.
 */
#include "sdk/Exception.h"

#include "sdk/ErrorCodes.h"

namespace zel::cloud::sdk {

Exception::Exception(std::int32_t code, std::string text)
    : code(code)
    , text(std::move(text))
{
}

std::string cancelledText()
{
    return std::string("Something went wrong, please try again later or <a href=\"") + ORVANE_SUPPORT_URL
        + "\">contact support</a> if the problem persists";
}

} // namespace zel::cloud::sdk
