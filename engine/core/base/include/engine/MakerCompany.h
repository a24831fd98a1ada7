#pragma once

#include <string>

namespace ZEL::PX3 {

// The maker's company name exactly as product-info records write it (a build setting); compared
// case-sensitively by the OEM test, the shop link and the category import.
const std::string& makerCompanyName();

} // namespace ZEL::PX3
