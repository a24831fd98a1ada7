/*
 * Converts JSON doubles to integers with a range check before the cast. The four public converters
 * and the two member readers all end in the fits template, so one rule covers each width and
 * signedness.
 */
#include "productdb/values/JsonValues.h"

#include <engine/JSON.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace ZEL::PX3 {

namespace {

// The limits are powers of two, exact as doubles, so the test itself is exact.
template <typename Integer>
bool fits(double number, Integer& out)
{
    if (!std::isfinite(number))
        return false;
    const double whole = std::trunc(number);
    // For std::int32_t digits is 31, so the limit is 2147483648 and is itself excluded, while
    // -2147483648 is admitted. 2147483647.9 truncates to 2147483647 and passes. For an unsigned
    // type -0.5 truncates to zero and passes, but -1 fails.
    const double limit = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
    const double lowest = std::is_signed_v<Integer> ? -limit : 0.0;
    if (whole < lowest || whole >= limit)
        return false;
    out = static_cast<Integer>(whole);
    return true;
}

template <typename Integer>
bool numberMember(const JSON::Object& object, const std::string& name, Integer& out)
{
    double number = 0;
    return object.getNumber(name, number) && fits(number, out);
}

} // namespace

bool jsonNumberToInt32(double number, std::int32_t& out) { return fits(number, out); }
bool jsonNumberToUInt32(double number, std::uint32_t& out) { return fits(number, out); }
bool jsonNumberToInt64(double number, std::int64_t& out) { return fits(number, out); }
bool jsonNumberToUInt64(double number, std::uint64_t& out) { return fits(number, out); }

bool jsonInt32Member(const JSON::Object& object, const std::string& name, std::int32_t& out)
{
    return numberMember(object, name, out);
}

bool jsonUInt32Member(const JSON::Object& object, const std::string& name, std::uint32_t& out)
{
    return numberMember(object, name, out);
}

} // namespace ZEL::PX3
