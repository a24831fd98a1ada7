/*
 * Checks Value, and Document, which builds a Value from a stream of parser-style events. The Value
 * tests store something, then compare the flags word, raw bytes and getters, or send the value
 * through traverse() into Recorder, whose text list shows the order of events. The Document tests
 * go the other way: build() puts a lambda's events between startDocument() and endDocument() and
 * moves the finished Value out. Errors are compared by code and exact message in expectFailure().
 * Flags, inline limits and capacities are pinned too, so a changed storage scheme fails here even
 * if the getters still agree.
 */
#include "anyrpc/document.h"
#include "anyrpc/value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace anyrpc;

namespace {

// Records handler events as text, to check traversal.
class Recorder : public Handler {
public:
    // One entry per handler call, in call order, so a whole traversal can be compared with a
    // single vector.
    std::vector<std::string> events;
    void nullValue() override { events.push_back("null"); }
    void boolTrue() override { events.push_back("true"); }
    void boolFalse() override { events.push_back("false"); }
    void dateTime(std::int64_t s) override { events.push_back("dateTime " + std::to_string(s)); }
    // Built from pointer and length, so the text needs no terminating zero and an embedded zero
    // would be kept.
    void stringValue(const char* t, std::size_t n, bool) override { events.push_back("string " + std::string(t, n)); }
    // Keeps the byte count only; tests that care about the content read it with getBinary().
    void binaryValue(const unsigned char*, std::size_t n, bool) override { events.push_back("binary " + std::to_string(n)); }
    void int32Value(std::int32_t v) override { events.push_back("int32 " + std::to_string(v)); }
    void uint32Value(std::uint32_t v) override { events.push_back("uint32 " + std::to_string(v)); }
    void int64Value(std::int64_t v) override { events.push_back("int64 " + std::to_string(v)); }
    void uint64Value(std::uint64_t v) override { events.push_back("uint64 " + std::to_string(v)); }
    // std::to_string prints six decimals, which is why 1.5 is expected as "double 1.500000".
    void doubleValue(double v) override { events.push_back("double " + std::to_string(v)); }
    void startMap() override { events.push_back("startMap"); }
    void mapKey(const char* t, std::size_t n, bool) override { events.push_back("key " + std::string(t, n)); }
    // Maps record "," and arrays ";", so a separator sent for the wrong kind of container shows in
    // the list.
    void mapSeparator() override { events.push_back(","); }
    void endMap(std::size_t n) override { events.push_back("endMap " + std::to_string(n)); }
    void startArrayCounted(std::size_t n) override { events.push_back("startArray " + std::to_string(n)); }
    void arraySeparator() override { events.push_back(";"); }
    void endArray(std::size_t n) override { events.push_back("endArray " + std::to_string(n)); }
};

// Runs f and requires an AnyRpcException with exactly this code and message. An exception of
// another type is not caught here and fails the test through the framework.
template <typename F>
void expectFailure(F&& f, int code, const std::string& message)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.message(), message);
    }
}

std::string firstEvent(const Value& v)
{
    Recorder r;
    v.traverse(r);
    // at() throws if traversal sent no event, so a silent value fails the test instead of reading
    // past an empty vector.
    return r.events.at(0);
}

} // namespace

TEST(Value, FlagWordsOfEveryStateAndTheirTraversal)
{
    struct Case {
        const char* what;
        Value value;
        std::uint32_t flags;
        const char* event;
    };
    // Numbers stored through the 64-bit setters, to show that the form depends on the value and
    // not on the setter: 3e9 set as int64 must give the same flags word and the same uint32 event
    // as 3e9 built as uint32, while 5e9 stays int64.
    auto int64 = [](std::int64_t v) { Value x; x.setInt64(v); return x; };
    auto uint64 = [](std::uint64_t v) { Value x; x.setUint64(v); return x; };
    std::vector<Case> cases;
    cases.push_back({"nil", Value(NullType), 0x1, "null"});
    cases.push_back({"false", Value(false), 0x102, "false"});
    cases.push_back({"true", Value(true), 0x103, "true"});
    cases.push_back({"double", Value(1.5), 0xC207, "double 1.500000"});
    cases.push_back({"int32 -5", Value(std::int32_t(-5)), 0x1607, "int32 -5"});
    cases.push_back({"int32 7", Value(std::int32_t(7)), 0x3E07, "int32 7"});
    cases.push_back({"uint32 3e9", Value(std::uint32_t(3000000000u)), 0x3A07, "uint32 3000000000"});
    cases.push_back({"int64 3e9", int64(3000000000LL), 0x3A07, "uint32 3000000000"});
    cases.push_back({"int64 5e9", int64(5000000000LL), 0x3207, "int64 5000000000"});
    cases.push_back({"int64 -3e9", int64(-3000000000LL), 0x1207, "int64 -3000000000"});
    cases.push_back({"uint64 2^63", uint64(1ULL << 63), 0x2207, "uint64 9223372036854775808"});
    // A zero made from the type alone has a flags word of its own, different from that of int32 7,
    // yet traverses as an ordinary int32.
    cases.push_back({"number zero", Value(NumberType), 0xFE07, "int32 0"});
    cases.push_back({"dateTime", Value(DateTimeType), 0x8, "dateTime 0"});
    cases.push_back({"empty string", Value(StringType), 0x700006, "string "});
    cases.push_back({"empty binary", Value(BinaryType), 0xE00009, "binary 0"});
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.flags(), c.flags) << c.what;
        EXPECT_EQ(firstEvent(c.value), c.event) << c.what;
    }
    // The cast forces a number that is no valid type into the constructor, which must refuse it
    // and name it in the message.
    expectFailure([] { Value v(static_cast<ValueType>(10)); }, -32401, "Illegal type=10");
}

TEST(Value, StringStorageInlineHeapAndReference)
{
    // Fifteen characters is the longest text kept inside the value; the sixteen below already move
    // to the heap and change the flags word. Byte 15 holds 15 - length, so a text of 3 would store
    // 12 there, and at full length the 0 doubles as the terminator.
    const std::string fifteen(15, 'a');
    Value inlined(fifteen);
    EXPECT_EQ(inlined.flags(), 0x700006u);
    EXPECT_EQ(inlined.rawBytes()[15], 0); // 15 - length, which is the text's own zero byte
    EXPECT_EQ(inlined.getString(), fifteen);

    Value heap(std::string(16, 'b'));
    EXPECT_EQ(heap.flags(), 0x300006u);
    EXPECT_EQ(heap.getStringLength(), 16u);
    EXPECT_EQ(heap.getString()[16], 0);

    char text[] = "outside";
    // With false the value keeps the caller's pointer, so the array must outlive it. The check two
    // lines down compares addresses, not characters, and so proves that nothing was copied.
    Value reference(text, false);
    EXPECT_EQ(reference.flags(), 0x100006u);
    EXPECT_EQ(reference.getString(), text);

    Value bad;
    // A referenced text must end in a zero at its given length. Here text[3] is 's', so a
    // reference to the first 3 characters is refused.
    expectFailure([&] { bad.setString(text, 3, false); }, -32402, "String not null terminated");
    expectFailure([] { Value(5).getString(); }, -32401, "Not String, type=7");

    const unsigned char bytes[20] = {1, 2, 3};
    // The same three storage forms for bytes: 3 fit inside the value, 20 go to the heap, and the
    // uncopied 20 stay where they are, which the pointer comparison confirms.
    Value small, big, ref;
    small.setBinary(bytes, 3, true);
    big.setBinary(bytes, 20, true);
    ref.setBinary(bytes, 20, false);
    EXPECT_EQ(small.flags(), 0xE00009u);
    EXPECT_EQ(big.flags(), 0xA00009u);
    EXPECT_EQ(ref.flags(), 0x800009u);
    EXPECT_EQ(ref.getBinary(), bytes);
    EXPECT_EQ(0, std::memcmp(big.getBinary(), bytes, 20));
}

TEST(Value, IndexingCreatesArraysAndMaps)
{
    Value array;
    // Indexing an invalid value with a number turns it into an array long enough for that index:
    // [3] gives size 4, and all four elements start out invalid.
    array[3];
    ASSERT_TRUE(array.isArray());
    EXPECT_EQ(array.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(array[i].isInvalid());

    Value map;
    // A text key turns an invalid value into a map and adds the member. findMember() only looks:
    // the missing "b" gives null.
    map["a"];
    ASSERT_TRUE(map.isMap());
    EXPECT_EQ(map.memberCount(), 1u);
    EXPECT_TRUE(map.findMember("a")->isInvalid());
    EXPECT_EQ(map.findMember("b"), nullptr);

    Value text("x");
    // Values that already have another type are not converted by indexing; each access raises an
    // error naming the type found, and the lookups also name the key.
    expectFailure([&] { text.findMember("x"); }, -32401, "Not map, type=6, find=x");
    expectFailure([&] { text["k"]; }, -32401, "Not map, type=6, find=k");
    expectFailure([&] { text.size(); }, -32401, "Not Array, type=6");
    expectFailure([&] { text.memberCount(); }, -32401, "Not Map, type=6");
    // An invalid value counts as having no members, so the lookup gives null where a string
    // raises.
    Value invalid;
    EXPECT_EQ(invalid.findMember("x"), nullptr);

    // Keys are not unique: lookups find the first.
    Value dup;
    // addMember() appends without searching for the key first, which is how two members named "k"
    // can exist.
    dup.addMember("k", 1, true) = Value(1);
    dup.addMember("k", 1, true) = Value(2);
    EXPECT_EQ(dup.findMember("k")->getInt(), 1);
}

TEST(Value, MoveLeavesNilAndCopyIsDeep)
{
    Value source("text");
    // The moved-from value is nil, not invalid, so it can still be traversed and sends a null
    // event.
    Value target = std::move(source);
    EXPECT_TRUE(source.isNull());
    EXPECT_STREQ(target.getString(), "text");
    // Moving a value onto itself must keep the text; releasing the old content before taking the
    // new would lose it. Copying onto itself is an error instead, as checked further down.
    target = std::move(target);
    EXPECT_STREQ(target.getString(), "text");

    // Longer than fifteen bytes, so a copy can't hide in inline storage and must own heap memory.
    char outside[] = "a string of more than fifteen bytes";
    Value array;
    array.setArray();
    for (int i = 0; i < 3; ++i)
        array.pushBack(Value(outside, false));
    Value copy(array);
    // Changes the outside text after the copy was made. The copies still start with 'a' and carry
    // the flags word of heap strings, so they no longer depend on this buffer.
    outside[0] = 'X';
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].flags(), 0x300006u);
        EXPECT_EQ(copy[i].getString()[0], 'a');
    }
    expectFailure([&] { copy = copy; }, -32403, "Can't set equal to itself");

    Value nested;
    nested["list"] = array;
    nested["n"] = Value(4);
    Value nestedCopy = nested;
    EXPECT_EQ(nestedCopy["list"].size(), 3u);
    EXPECT_EQ(nestedCopy["n"].getInt(), 4);
}

TEST(Value, GrowthAndLimits)
{
    Value array;
    array.setArray();
    std::vector<std::uint32_t> capacities;
    // The array starts at 16 and grows by half: 16, 24, 36, 54. The 54 elements fill the last step
    // exactly; one more would add another capacity to the list.
    for (int i = 0; i < 54; ++i) {
        array.pushBack(Value(i));
        // Puts the capacity together from three bytes, lowest first. The count must be read from
        // raw bytes since the test uses no getter for it.
        const std::uint32_t capacity = static_cast<std::uint32_t>(array.rawBytes()[12] | array.rawBytes()[13] << 8
            | array.rawBytes()[14] << 16);
        if (capacities.empty() || capacities.back() != capacity)
            capacities.push_back(capacity);
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{16, 24, 36, 54}));

    Value map;
    capacities.clear();
    for (int i = 0; i < 40; ++i) {
        map[std::to_string(i)] = Value(i);
        // Maps grow by a quarter, rounded up: 25 * 1.25 = 31.25 becomes 32, then 40. The two low
        // bytes are enough for numbers this small.
        const std::uint32_t capacity = static_cast<std::uint32_t>(map.rawBytes()[12] | map.rawBytes()[13] << 8);
        if (capacities.empty() || capacities.back() != capacity)
            capacities.push_back(capacity);
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{16, 20, 25, 32, 40}));

    Value big;
    // 16777216 is 2^24, one more than the three capacity bytes can hold. Both calls must refuse it
    // with the same message.
    expectFailure([&] { big.resize(16777216); }, -32405, "Too many elements, size=16777216, capacity=16777216");
    expectFailure([&] { big.reserve(16777216); }, -32405, "Too many elements, size=16777216, capacity=16777216");
}

TEST(Value, NumbersReadBack)
{
    Value u64;
    u64.setUint64(18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(u64.getDouble(), 18446744073709551615.0);
    EXPECT_EQ(Value(std::int32_t(-7)).getInt(), -7);
    // getInt() answers 0 for a value that is no number, even for the text "7", whereas getDouble()
    // raises. Callers that must tell a real 0 from a wrong type have to check isNumber() first.
    EXPECT_EQ(Value("7").getInt(), 0); // not a number
    expectFailure([] { Value("x").getDouble(); }, -32401, "Not number, type=6");
}

TEST(Value, TraversalStopsAtAnInvalidElement)
{
    Value array;
    array.setArray();
    array.pushBack(Value(1));
    // Growing by resize() leaves the new second element invalid. Traversal sends the start, the
    // first element and the separator before it meets that element and raises, so a handler can be
    // left with an unfinished array and no endArray.
    array.resize(2);
    Recorder recorder;
    expectFailure([&] { array.traverse(recorder); }, -32406, "Invalid type during traverse");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"startArray 2", "int32 1", ";"}));

    Value map;
    map["a"] = Value(true);
    // Nil is a real value and traverses as null, unlike the invalid element above.
    map["b"] = Value(NullType);
    Recorder mapRecorder;
    map.traverse(mapRecorder);
    EXPECT_EQ(mapRecorder.events, (std::vector<std::string>{"startMap", "key a", "true", ",", "key b", "null", "endMap 2"}));
}

namespace {

// Builds one value from the events the lambda sends. Errors raised by the document pass through,
// so expectFailure() can wrap the whole call.
Value build(const std::function<void(Document&)>& events)
{
    Document document;
    document.startDocument();
    events(document);
    document.endDocument();
    // The document ends with this function; without the move, returning from its reference would
    // make a deep copy.
    return std::move(document.getValue());
}

void stringEvent(Document& d, const char* text) { d.stringValue(text, std::strlen(text), true); }

} // namespace

TEST(Document, EventsBuildValues)
{
    Value emptyArray = build([](Document& d) { d.startArray(); d.endArray(0); });
    EXPECT_TRUE(emptyArray.isArray());
    EXPECT_EQ(emptyArray.size(), 0u);

    Value emptyMap = build([](Document& d) { d.startMap(); d.endMap(0); });
    EXPECT_TRUE(emptyMap.isMap());
    EXPECT_EQ(emptyMap.memberCount(), 0u);

    Value nested = build([](Document& d) {
        d.startMap();
        d.mapKey("list", 4, true);
        d.startArray();
        d.int32Value(1);
        d.arraySeparator();
        d.uint64Value(1ULL << 63);
        d.endArray(2);
        d.mapSeparator();
        d.mapKey("x", 1, true);
        d.boolTrue();
        d.endMap(2);
    });
    EXPECT_EQ(nested["list"].size(), 2u);
    EXPECT_EQ(nested["list"][1].flags(), 0x2207u);
    EXPECT_TRUE(nested["x"].isTrue());

    // A document holds a single top-level value: the second one finds its place already taken by a
    // number, type 7.
    Document twice;
    twice.startDocument();
    twice.int32Value(1);
    expectFailure([&] { twice.int32Value(2); }, -32409, "Not invalid, type=7");
    // The counts given to endMap() and endArray() are compared with what was really built: 3
    // announced against 1 member, then 2 against 1 element.
    expectFailure([] { build([](Document& d) { d.startMap(); d.mapKey("a", 1, true); d.int32Value(1); d.endMap(3); }); },
        -32410, "Member counts different, call=3, value=1");
    expectFailure([] { build([](Document& d) { d.startArray(); d.int32Value(1); d.endArray(2); }); }, -32411,
        "Expected size of 2, size=1");
}

TEST(Document, TypeNameConversion)
{
    // The date text carries no zone and is read as local time, so the zone is fixed here. Berlin
    // is one hour ahead of UTC in January, which turns 03:04:05 into 02:04:05 UTC. tzset() makes
    // the C library take up the changed variable, which stays set for the rest of the process.
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    auto pair = [](const char* first, const char* second) {
        return build([=](Document& d) {
            d.startArray();
            stringEvent(d, first);
            d.arraySeparator();
            stringEvent(d, second);
            d.endArray(2);
        });
    };
    Value date = pair("AnyRpcDateTime", "20190102T03:04:05");
    ASSERT_TRUE(date.isDateTime());
    EXPECT_EQ(date.getDateTime(), 1546394645); // 2019-01-02 02:04:05 UTC
    expectFailure([&] { pair("AnyRpcDateTime", "2019-01-02T03:04"); }, -32718, "Parsing was terminated");

    // The type name converts only together with a string; followed by a number, the pair stays an
    // array of two.
    Value number = build([](Document& d) {
        d.startArray();
        stringEvent(d, "AnyRpcDateTime");
        d.arraySeparator();
        d.int32Value(5);
        d.endArray(2);
    });
    EXPECT_TRUE(number.isArray());
    EXPECT_EQ(number.size(), 2u);

    struct Base64Case {
        const char* text;
        std::string bytes; // empty: fails
    };
    // One missing "=" is tolerated, so "QQ=" still gives "A". Text after the padding, three "=" in
    // a group and an empty text are errors.
    const Base64Case cases[] = {
        {"QUJD", "ABC"},
        {"QQ==", "A"},
        {"QQ=", "A"},
        {"QUJDRA", "ABC"},
        {"QQ==x", ""},
        {"", ""},
        {"Q===", ""},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const Base64Case& c : cases) {
        if (c.bytes.empty()) {
            expectFailure([&] { pair("AnyRpcBase64", c.text); }, -32724, "Error during base64 decode");
            continue;
        }
        Value binary = pair("AnyRpcBase64", c.text);
        ASSERT_TRUE(binary.isBinary()) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.getBinary()), binary.getBinaryLength()), c.bytes);
    }

    // Only whole type names convert: lists of ordinary strings stay lists.
    for (const char* first : {"", "Any", "AnyRpc", "AnyRpcBase64x"}) {
        Value list = pair(first, "QUJD");
        EXPECT_TRUE(list.isArray()) << first;
    }
}
