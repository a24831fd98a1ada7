#pragma once

#include <cstdint>
#include <string>

// JSON numbers are doubles. The product database takes one as an integer only when it fits the
// integer after truncation toward zero; NaN, infinities and values outside the range count as a
// member of another kind, never as an undefined conversion.
namespace ZEL::PX3 {

namespace JSON {
class Object;
}

bool jsonNumberToInt32(double number, std::int32_t& out);
bool jsonNumberToUInt32(double number, std::uint32_t& out);
bool jsonNumberToInt64(double number, std::int64_t& out);
bool jsonNumberToUInt64(double number, std::uint64_t& out);

// A number member that fits; false (out unchanged) when missing, of another kind or out of range.
bool jsonInt32Member(const JSON::Object& object, const std::string& name, std::int32_t& out);
bool jsonUInt32Member(const JSON::Object& object, const std::string& name, std::uint32_t& out);

} // namespace ZEL::PX3
