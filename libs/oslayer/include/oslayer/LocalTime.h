#pragma once

#include <cstdint>

namespace zel::os {

// A civil time in the user's time zone, as SYSTEMTIME holds it (month 1-12, day 1-31).
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local time of a moment given in whole seconds since 1970-01-01 UTC
// (SystemTimeToTzSpecificLocalTime with the current time-zone rules). Safe from any thread.
LocalTime localTimeOf(std::int64_t secondsSince1970);

// The moment of a local civil time, in seconds since 1970-01-01 UTC (TzSpecificLocalTimeToSystemTime),
// daylight-saving time left to the system's rules; false when it cannot be represented.
bool secondsOfLocalTime(const LocalTime& local, std::int64_t& secondsSince1970);

} // namespace zel::os
