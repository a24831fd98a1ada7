/*
 * Converts between Unix seconds and local calendar fields in the time zone of the process.
 */
#include "oslayer/LocalTime.h"

#include <ctime>

namespace zel::os {

LocalTime localTimeOf(std::int64_t secondsSince1970)
{
    const std::time_t moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    ::localtime_r(&moment, &local);
    // The C library counts years from 1900 and months from 0; secondsOfLocalTime() takes the same
    // offsets off again.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool secondsOfLocalTime(const LocalTime& local, std::int64_t& secondsSince1970)
{
    std::tm civil{};
    civil.tm_year = local.year - 1900;
    civil.tm_mon = local.month - 1;
    civil.tm_mday = local.day;
    civil.tm_hour = local.hour;
    civil.tm_min = local.minute;
    civil.tm_sec = local.second;
    // Lets mktime work out whether daylight saving time applies at that moment.
    civil.tm_isdst = -1;
    const std::time_t moment = std::mktime(&civil);
    // -1 is the error value but also the last second before 1970, so it is accepted for the year
    // 1969.
    if (moment == static_cast<std::time_t>(-1) && civil.tm_year != 69)
        return false;
    secondsSince1970 = static_cast<std::int64_t>(moment);
    return true;
}

} // namespace zel::os
