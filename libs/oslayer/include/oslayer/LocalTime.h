#pragma once

#include <cstdint>

namespace zel::os {

// A calendar time in the local time zone (SYSTEMTIME / FILETIME conversions), with
// daylight-saving time left to the system's rules.
struct LocalCalendar {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds since 1970-01-01 UTC to local calendar time; false when out of range.
bool toLocalCalendar(std::int64_t seconds, LocalCalendar& out);
// Local calendar time to seconds since 1970-01-01 UTC; false when it cannot be represented.
bool fromLocalCalendar(const LocalCalendar& calendar, std::int64_t& seconds);

} // namespace zel::os
