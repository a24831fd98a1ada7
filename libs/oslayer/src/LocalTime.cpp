#include "oslayer/LocalTime.h"

#include <ctime>

namespace zel::os {

LocalTime localTimeOf(std::int64_t secondsSince1970)
{
    const std::time_t moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local {};
    ::localtime_r(&moment, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

} // namespace zel::os
