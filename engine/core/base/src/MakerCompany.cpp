/*
 * Hands out the maker's company name, fixed at build time.
 */
#include "engine/MakerCompany.h"

namespace ZEL::PX3 {

const std::string& makerCompanyName()
{
    static const std::string name = ORVANE_MAKER_COMPANY_NAME;
    return name;
}

} // namespace ZEL::PX3
