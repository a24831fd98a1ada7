/*
 * Returns four build macros as C strings, so callers depend on these functions and not on the
 * macros.
 */
#include "BuildSettings.h"

namespace zel::trova::build {

const char* configurationUrl() { return ORVANE_TROVA_CONFIGURATION_URL; }
const char* projectToken() { return ORVANE_TROVA_PROJECT_TOKEN; }
const char* alternativeProjectToken() { return ORVANE_TROVA_ALTERNATIVE_PROJECT_TOKEN; }
const char* userIdSalt() { return ORVANE_TROVA_USER_ID_SALT; }

} // namespace zel::trova::build
