#include "productdb/values/JsonValues.h"
#include "productdb/values/VersionRange.h"

#include "support/Documents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace ZEL::PX3;
using productdb_test::parseJson;
using productdb_test::Xml;
using zel::commons::VersionNumber;

namespace {

VersionNumber v(const char* text) { return VersionNumber::fromString(text); }

// Sets the bounds directly, so none of the checks made by readXml or readJson apply here.
VersionRange range(const char* min, const char* max)
{
    VersionRange r;
    r.min = v(min);
    r.max = v(max);
    return r;
}

TEST(VersionRange, ContainsAndExceedsMax)
{
    const struct {
        const char* min;
        const char* max;
        const char* version;
        bool contains;
        bool exceedsMax;
    } cases[] = {
        {"", "", "5.0", true, false},
        {"2.0", "3.0", "", true, false}, // an unknown version is inside every range
        {"2.0", "3.0", "2.0", true, false},
        {"2.0", "3.0", "3.0", true, false},
        {"2.0", "3.0", "1.9.9", false, false},
        {"2.0", "3.0", "3.0.1", false, true},
        {"2.0", "", "100.0", true, false},
        {"", "3.0", "0.1", true, false},
        {"4.0", "", "3.0", false, false}, // only the maximum counts for exceedsMax
    };
    // Both answers are checked because a version outside the range need not exceed it: for
    // 2.0..3.0, 1.9.9 is outside but below, while 3.0.1 is outside and above. Both ends belong to
    // the range.
    for (const auto& c : cases) {
        const VersionRange r = range(c.min, c.max);
        EXPECT_EQ(r.contains(v(c.version)), c.contains) << c.min << ".." << c.max << " " << c.version;
        EXPECT_EQ(r.exceedsMax(v(c.version)), c.exceedsMax) << c.min << ".." << c.max << " " << c.version;
    }
}

// Malformed text is tolerated while a reversed range is not. "1..2" keeps the leading 1, and a
// fifth number is dropped. A minimum above the maximum makes the read fail and clears both bounds;
// equal bounds are valid.
TEST(VersionRange, ReadsXmlAttributes)
{
    const struct {
        const char* attributes;
        const char* min;
        const char* max;
        bool valid;
    } cases[] = {
        {"", "0", "0", true},
        {"minVersion='1.2' maxVersion='3.4.5.6'", "1.2", "3.4.5.6", true},
        {"minVersion='1..2'", "1", "0", true},
        {"minVersion='abc' maxVersion='2'", "0", "2", true},
        {"minVersion='1.2.3.4.5'", "1.2.3.4", "0", true},
        {"minVersion='1.2\xC3\xA9' maxVersion='2.0'", "0", "2.0", true}, // non-ASCII: no bound
        {"minVersion='3.0' maxVersion='2.0'", "0", "0", false}, // reads as open
        {"minVersion='2.0' maxVersion='2.0'", "2.0", "2.0", true},
    };
    for (const auto& c : cases) {
        Xml xml;
        const auto* element = xml.parse(std::string("<R ") + c.attributes + "/>");
        // Ends the test if parsing gave no element, before readXml is handed the pointer.
        ASSERT_TRUE(element) << c.attributes;
        VersionRange r;
        EXPECT_EQ(r.readXml(element), c.valid) << c.attributes;
        EXPECT_EQ(r.min.toString(4), v(c.min).toString(4)) << c.attributes;
        EXPECT_EQ(r.max.toString(4), v(c.max).toString(4)) << c.attributes;
    }
}

// The minimum is read before the maximum, which decides what a failed read leaves behind. A
// numeric minVersion leaves both bounds at 0 although maxVersion is good, but a numeric maxVersion
// keeps the minimum of 1.5 already read. A false result therefore does not imply an open range.
TEST(VersionRange, ReadsJsonMembers)
{
    const struct {
        const char* json;
        const char* min;
        const char* max;
        bool valid;
    } cases[] = {
        {R"({})", "0", "0", true},
        {R"({"minVersion":"1.2","maxVersion":"2"})", "1.2", "2", true},
        {R"({"minVersion":"3","maxVersion":"2"})", "0", "0", false},
        {R"({"minVersion":1.5,"maxVersion":"2"})", "0", "0", false}, // a bound that is no string ends the read
        {R"({"minVersion":"1.5","maxVersion":2})", "1.5", "0", false},
        {R"({"maxVersion":"x"})", "0", "0", true},
    };
    for (const auto& c : cases) {
        const auto object = parseJson(c.json);
        ASSERT_TRUE(object) << c.json;
        VersionRange r;
        EXPECT_EQ(r.readJson(*object), c.valid) << c.json;
        EXPECT_EQ(r.min.toString(4), v(c.min).toString(4)) << c.json;
        EXPECT_EQ(r.max.toString(4), v(c.max).toString(4)) << c.json;
    }
}

TEST(VersionRange, WritesSetBoundsAsFourNumbers)
{
    Xml xml;
    auto* element = xml.create("R");
    range("1.2", "").writeXml(element);
    EXPECT_NE(xml.text().find("minVersion=\"1.2.0.0\""), std::string::npos) << xml.text();
    EXPECT_EQ(xml.text().find("maxVersion"), std::string::npos) << xml.text();

    JSON::Object object;
    range("", "7").writeJson(object);
    EXPECT_EQ(productdb_test::jsonText(object), R"({"maxVersion":"7.0.0.0"})");
    JSON::Object open;
    VersionRange().writeJson(open);
    EXPECT_TRUE(open.memberOrder().empty());
}

// Six assignments leave five entries, because 1..4 and 1.0.0.0..4 are the same key and the later
// value 5 replaces 4. The minimum outweighs the maximum: 1.0.0.1..4 sorts after 1..5.
TEST(VersionRange, OrdersAsAMapKeyByMinThenMax)
{
    std::map<VersionRange, int> map;
    map[range("2", "")] = 1;
    map[range("", "")] = 2;
    map[range("1", "5")] = 3;
    map[range("1", "4")] = 4;
    map[range("1.0.0.0", "4")] = 5; // the same range as "1".."4"
    map[range("1.0.0.1", "4")] = 6;
    std::vector<int> order;
    for (const auto& [key, value] : map)
        order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{2, 5, 3, 6, 1}));
}

TEST(JsonNumbers, ConvertOnlyWhenTheyFit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double number;
        bool int32Fits;
        std::int32_t int32;
        bool uint32Fits;
        std::uint32_t uint32;
    } cases[] = {
        {3.9, true, 3, true, 3},
        {-3.9, true, -3, false, 0},
        {-0.9, true, 0, true, 0}, // truncated toward zero first
        {2147483647.9, true, 2147483647, true, 2147483647u},
        {2147483648.0, false, 0, true, 2147483648u},
        {-2147483648.5, true, std::numeric_limits<std::int32_t>::min(), false, 0},
        {-2147483649.0, false, 0, false, 0},
        {4294967295.0, false, 0, true, 4294967295u},
        {4294967296.0, false, 0, false, 0},
        {1e300, false, 0, false, 0},
        {nan, false, 0, false, 0},
        {inf, false, 0, false, 0},
        {-inf, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        // 42 is a marker: a refused conversion must leave the caller's variable as it was.
        std::int32_t i = 42;
        std::uint32_t u = 42;
        EXPECT_EQ(jsonNumberToInt32(c.number, i), c.int32Fits) << c.number;
        EXPECT_EQ(i, c.int32Fits ? c.int32 : 42) << c.number;
        EXPECT_EQ(jsonNumberToUInt32(c.number, u), c.uint32Fits) << c.number;
        EXPECT_EQ(u, c.uint32Fits ? c.uint32 : 42u) << c.number;
    }
    std::uint64_t u64 = 0;
    EXPECT_TRUE(jsonNumberToUInt64(9007199254740992.0, u64));
    EXPECT_EQ(u64, 9007199254740992ull);
    // This is 2 to the power 64, one past the largest uint64. That largest value rounds up to the
    // same double, so a check written as "not greater than the maximum" would let it through. The
    // int64 limit below has the same trap at 2 to the power 63, whereas the negative limit is
    // exact and fits.
    EXPECT_FALSE(jsonNumberToUInt64(18446744073709551616.0, u64));
    std::int64_t i64 = 0;
    EXPECT_FALSE(jsonNumberToInt64(9223372036854775808.0, i64));
    EXPECT_TRUE(jsonNumberToInt64(-9223372036854775808.0, i64));
    EXPECT_EQ(i64, std::numeric_limits<std::int64_t>::min());
}

} // namespace
