#include "oslayer/LocalTime.h"

#include <ctime>

namespace zel::os {

bool toLocalCalendar(std::int64_t seconds, LocalCalendar& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local))
        return false;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return true;
}

bool fromLocalCalendar(const LocalCalendar& calendar, std::int64_t& seconds)
{
    std::tm local{};
    local.tm_year = calendar.year - 1900;
    local.tm_mon = calendar.month - 1;
    local.tm_mday = calendar.day;
    local.tm_hour = calendar.hour;
    local.tm_min = calendar.minute;
    local.tm_sec = calendar.second;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1) && !(calendar.year == 1969 && calendar.month == 12))
        return false;
    seconds = static_cast<std::int64_t>(t);
    return true;
}

} // namespace zel::os
