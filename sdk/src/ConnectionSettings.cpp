/*
 * Returns ORVANE_API_HOST as the default host of the API.
 */
#include "sdk/ConnectionSettings.h"

namespace zel::cloud::sdk {

std::string defaultApiHost() { return ORVANE_API_HOST; }

} // namespace zel::cloud::sdk
