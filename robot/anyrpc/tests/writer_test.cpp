/*
 * Checks the exact text XmlWriter produces and the buffer rules of the streams underneath. The
 * writer tests go through written(), which traverses a Value into an XmlWriter over a string
 * stream; inner() then cuts out the content of one element where the wrapping is of no interest.
 * The stream tests work without a writer: they fill a segmented stream across several segments,
 * and step an in-situ stream through reads and writes that share one buffer, where the order of
 * calls decides whether a write is allowed.
 */
#include "anyrpc/stream.h"
#include "anyrpc/value.h"
#include "anyrpc/xmlwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace anyrpc;

namespace {

std::string written(const Value& value)
{
    WriteStringStream stream;
    XmlWriter writer(stream);
    value.traverse(writer);
    return stream.str();
}

// Returns the text between the first open tag and the first matching close tag. Both must be
// present, as the positions are used unchecked.
std::string inner(const std::string& text, const char* open, const char* close)
{
    const std::size_t start = text.find(open) + std::strlen(open);
    return text.substr(start, text.find(close) - start);
}

} // namespace

TEST(XmlWriter, ElementTextsAndEscaping)
{
    struct Case {
        Value value;
        const char* text;
    };
    // The ends of the 64-bit ranges. INT64_MIN has no positive counterpart in an int64, so
    // printing it by negating first would overflow.
    Value u64;
    u64.setUint64(18446744073709551615ULL);
    Value i64;
    i64.setInt64(INT64_MIN);
    Value map;
    map["a&b"] = Value(std::int32_t(-1));
    map["c"] = Value(NullType);
    Value array;
    array.setArray();
    array.pushBack(Value(true));
    array.pushBack(Value(false));
    // The element follows the stored width: an unsigned 3000000000 still goes into i4. Of the
    // control characters tested, only 0x01 becomes a reference; tab, line feed, carriage return,
    // 0x7f and the UTF-8 bytes pass unchanged. Keys are escaped like values.
    const Case cases[] = {
        {Value(std::int32_t(-1)), "<value><i4>-1</i4></value>"},
        {Value(std::uint32_t(3000000000u)), "<value><i4>3000000000</i4></value>"},
        {u64, "<value><i8>18446744073709551615</i8></value>"},
        {i64, "<value><i8>-9223372036854775808</i8></value>"},
        {Value("<&>\"'"), "<value>&lt;&amp;&gt;&quot;&apos;</value>"},
        {Value("\x01\t\n\r\x7f\xc3\xa4"), "<value>&#x01;\t\n\r\x7f\xc3\xa4</value>"},
        {Value(NullType), "<value><nil/></value>"},
        {map, "<value><struct><member><name>a&amp;b</name><value><i4>-1</i4></value></member>"
              "<member><name>c</name><value><nil/></value></member></struct></value>"},
        {Value(MapType), "<value><struct></struct></value>"},
        {array, "<value><array><data><value><boolean>1</boolean></value><value><boolean>0</boolean></value>"
                "</data></array></value>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.value), c.text);

    Value withZero;
    // The length is given explicitly to keep the zero in the middle. XML 1.0 can't express that
    // character, not even as a reference, so the writer raises instead of cutting the text short.
    withZero.setString("a\0b", 3, true);
    try {
        written(withZero);
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.code(), -32418);
        EXPECT_EQ(e.message(), "Null value detection in string");
    }
}

TEST(XmlWriter, DoublesAreTheShortestTextThatReadsBack)
{
    struct Case {
        double value;
        const char* text;
    };
    // No exponent is ever expected: 7.26249580091599e-28 is written out with 27 zeros after the
    // point. Digits go only as far as reading back needs, so 0.1 stays short while
    // 0.30000000000000004 keeps all 17, since fewer would read back as another double. Negative
    // zero and NaN both become "0".
    const Case cases[] = {
        {1.5, "1.5"},
        {100, "100"},
        {0.05, "0.05"},
        {0.1, "0.1"},
        {1e-5, "0.00001"},
        {1e20, "100000000000000000000"},
        {-0.0, "0"},
        {std::nan(""), "0"},
        {585.5, "585.5"},
        {0.30000000000000004, "0.30000000000000004"},
        {-2.25, "-2.25"},
        {7.26249580091599e-28, "0.000000000000000000000000000726249580091599"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inner(written(Value(c.value)), "<double>", "</double>"), c.text) << c.value;

    // Infinity raises, in contrast to NaN.
    try {
        written(Value(std::numeric_limits<double>::infinity()));
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.code(), -32419);
        EXPECT_EQ(e.message(), "Infinite value in double");
    }
}

TEST(XmlWriter, Base64BreaksLinesEvery64Characters)
{
    unsigned char bytes[49];
    // The largest product is 48 * 5 = 240, so each fits in a byte.
    for (int i = 0; i < 49; ++i)
        bytes[i] = static_cast<unsigned char>(i * 5);
    // 48 bytes give exactly 64 characters, and no line break may follow a line that is full but
    // last. The 49th byte, 240 or 0xF0, starts a second line: its six upper bits are 60, "8", the
    // rest is 0, "A", and two "=" fill the group.
    Value exact, more;
    exact.setBinary(bytes, 48, true);
    more.setBinary(bytes, 49, true);
    const std::string line = inner(written(exact), "<base64>", "</base64>");
    EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::string two = inner(written(more), "<base64>", "</base64>");
    EXPECT_EQ(two, line + "\n" + "8A==");

    const unsigned char abc[] = {'A', 'B', 'C', 'D'};
    // Every remainder of the three-byte groups, and no bytes at all, which leaves the element
    // empty.
    for (std::size_t n : {0, 1, 2, 3, 4}) {
        Value v;
        v.setBinary(abc, n, true);
        const char* expected[] = {"", "QQ==", "QUI=", "QUJD", "QUJDRA=="};
        EXPECT_EQ(inner(written(v), "<base64>", "</base64>"), expected[n]);
    }
}

TEST(XmlWriter, DateTimeInLocalTime)
{
    // The writer prints local time without a zone, so the expected hour depends on this setting:
    // 02:04:05 UTC is 03:04:05 in Berlin in January.
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    Value date;
    date.setDateTime(1546394645);
    EXPECT_EQ(written(date), "<value><dateTime.iso8601>20190102T03:04:05</dateTime.iso8601></value>");
}

TEST(Streams, SegmentedStreamGrowsBySegments)
{
    WriteSegmentedStream stream(65536);
    std::string data(5000, 'x');
    // A running alphabet instead of one repeated letter, so bytes lost or swapped at a segment
    // border change the result.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    stream.put(data);
    // Capacities are one less than 1024, 2048 and 4096. The first two hold 3070 bytes, which
    // leaves 1930 of the 5000 for the third.
    ASSERT_EQ(stream.segments().size(), 3u);
    EXPECT_EQ(stream.segments()[0].capacity, 1023u);
    EXPECT_EQ(stream.segments()[1].capacity, 2047u);
    EXPECT_EQ(stream.segments()[2].capacity, 4095u);
    EXPECT_EQ(stream.segments()[2].used, 5000u - 1023 - 2047);
    std::size_t length = 0;
    // Position 1023 is the first byte of the second segment, and the length returned is what lies
    // contiguously from there. A position at the end of the data gives null.
    const char* bytes = stream.getBuffer(1023, length);
    EXPECT_EQ(length, 2047u);
    EXPECT_EQ(std::string(bytes, length), data.substr(1023, 2047));
    EXPECT_EQ(stream.str(), data);
    EXPECT_EQ(stream.getBuffer(5000, length), nullptr);

    WriteSegmentedStream large(65536);
    // Enough to reach the limit given to the constructor: segments doubling up to 65535 hold
    // 130041 bytes together. Capacity then stops at the limit less one.
    large.put(std::string(300000, 'y'));
    std::size_t last = 0;
    for (const auto& segment : large.segments())
        last = segment.capacity;
    EXPECT_EQ(last, 65535u);
    // Clearing drops the data but keeps one segment.
    large.clear();
    EXPECT_EQ(large.length(), 0u);
    EXPECT_EQ(large.segments().size(), 1u);
}

TEST(Streams, InSituWritesStayBehindTheReadPosition)
{
    char buffer[] = "abcdef";
    InSituStringStream stream(buffer, 6, true, false);
    try {
        stream.put('x');
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.message(), "PutBegin was not called");
        EXPECT_EQ(e.code(), -32407);
    }
    // Two reads put the read position at 2, and putBegin() starts writing there. Nothing has been
    // read since, so even one character would overwrite the unread 'c'.
    stream.get();
    stream.get();
    stream.putBegin();
    try {
        stream.put('x');
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.message(), "Buffer overrun, src_=2");
        EXPECT_EQ(e.code(), -32408);
    }
    // Reading 'c' and 'd' frees two places. 'Z' takes the first; "12" would then end at 5, past
    // the read position 4, and is refused as a whole.
    stream.get();
    stream.get();
    stream.put('Z');
    try {
        stream.put("12", 2);
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.message(), "Dst will overrun src: dst_=3, src_=4, len=2");
    }
    // Only 'Z' counts, since the refused writes left the write position alone. Writing hasn't
    // moved the read position, so the next character is 'e', which getAndClear() returns and
    // replaces by zero.
    EXPECT_EQ(stream.putEnd(), 1u);
    EXPECT_EQ(buffer[2], 'Z');
    EXPECT_EQ(stream.tell(), 4u);
    EXPECT_EQ(stream.getAndClear(), 'e');
    EXPECT_EQ(buffer[4], 0);
}
