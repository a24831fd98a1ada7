/*
 * Tests the keyword server from the client's side: each test registers keywords through the
 * builder, sends a batch of remote calls and compares the answers by position. They cover listing
 * order, argument names and documentation, the outcomes of running a keyword, and registration
 * errors. Because answers are matched by index, a call added in the middle of a batch shifts the
 * expectations after it.
 */
#include "RemoteClient.h"
#include "robot/server.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zel::robot;
using namespace zel::robot::testing;

namespace {

// Returns a null pointer, the case of a keyword without a result, which runKeyword answers with an
// empty "return".
detail::value_ptr none(anyrpc::Value&) { return {}; }

// Runs the builder in its required order, with setFunction last because that call does the
// registration. An exception for a duplicate name therefore passes through this helper to the
// test.
void add(server& s, const std::string& name, std::vector<std::string> descriptions = {},
    std::vector<std::string> names = {}, detail::keyword_function function = none,
    const std::string& documentation = "doc")
{
    s.keywordBuilder().setName(name).setDocumentation(documentation, names).setFunction(descriptions, function);
}

// googletest creates a new fixture for each test, so every test starts with an empty registry and
// its own listening server.
class Registry : public ::testing::Test {
protected:
    // Port 0 asks the system for a free port, so tests do not collide with each other or with a
    // running server.
    void SetUp() override { robot.listen(0); }

    // One call's outcome: {"ok": ...} or {"fault": [...]}, without the member order.
    QJsonValue outcome(const QJsonValue& result)
    {
        QJsonObject object = result.toObject();
        // With this entry left in, a result that carries it would not equal the bare ok or fault
        // object it is compared with. Tests that care about the order read it from the raw result.
        object.remove("order");
        return object;
    }

    server robot;
};

} // namespace

TEST_F(Registry, EmptyRegistryAndByteOrder)
{
    QJsonArray results = callRemote(robot, {call("get_keyword_names")});
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(outcome(results[0]), ok(QJsonArray{}));

    // Registered out of order on purpose, with a space, a dot, both letter cases and a non-ASCII
    // name to show which comparison is used.
    for (const char* name : {"b", "a.b", "a", "B", "Z", "a b", "\xc3\xa4"})
        add(robot, name);
    results = callRemote(robot, {call("get_keyword_names"), call("system.listMethods")});
    ASSERT_EQ(results.size(), 2);
    // Order by unsigned byte: B is 0x42, Z 0x5A, a 0x61 and b 0x62. "a b" comes before "a.b"
    // because a space is 0x20 and a dot 0x2E. The last name starts with 0xC3, which would sort
    // first if bytes were compared as signed.
    EXPECT_EQ(outcome(results[0]), ok(QJsonArray{"B", "Z", "a", "a b", "a.b", "b", QString::fromUtf8("\xc3\xa4")}));
    // Keywords are not RPC methods of their own: after seven registrations the method list still
    // holds only the four handlers and the two system methods.
    EXPECT_EQ(outcome(results[1]), ok(QJsonArray{"get_keyword_arguments", "get_keyword_documentation", "get_keyword_names", "run_keyword", "system.listMethods", "system.methodHelp"}));
}

TEST_F(Registry, ArgumentsAndDocumentation)
{
    // The four keywords cover no names, as many names as descriptions, more names than
    // descriptions, and no arguments at all.
    add(robot, "two", {"string", "string"});
    add(robot, "named", {"string"}, {"Product name"}, none, "Returns if the product is installed");
    add(robot, "more_names", {"string"}, {"first", "second"});
    add(robot, "bare");
    const QJsonArray results = callRemote(robot, {
                                                     call("get_keyword_arguments", {"two"}),
                                                     call("get_keyword_arguments", {"named"}),
                                                     call("get_keyword_arguments", {"more_names"}),
                                                     call("get_keyword_arguments", {"bare"}),
                                                     call("get_keyword_documentation", {"named"}),
                                                     call("get_keyword_documentation", {"bare"}),
                                                     call("get_keyword_documentation", {"__intro__"}),
                                                     call("get_keyword_documentation", {"__INTRO__"}),
                                                     call("get_keyword_documentation", {"__init__"}),
                                                     call("get_keyword_arguments", {"nope"}),
                                                     call("get_keyword_documentation", {"nope"}),
                                                     call("get_keyword_arguments", {5}),
                                                     call("get_keyword_documentation", {true}),
                                                     call("get_keyword_arguments"),
                                                 });
    ASSERT_EQ(results.size(), 14);
    EXPECT_EQ(outcome(results[0]), ok(QJsonArray{"arg1", "arg2"}));
    EXPECT_EQ(outcome(results[1]), ok(QJsonArray{"Product name"}));
    // One description limits the list to one entry, so the second name is dropped.
    EXPECT_EQ(outcome(results[2]), ok(QJsonArray{"first"}));
    EXPECT_EQ(outcome(results[3]), ok(QJsonArray{}));
    EXPECT_EQ(outcome(results[4]), ok("Arguments: string\n\nReturns if the product is installed"));
    // With no arguments the heading keeps its trailing space and the blank line still follows.
    EXPECT_EQ(outcome(results[5]), ok("Arguments: \n\ndoc"));
    EXPECT_EQ(outcome(results[6]), ok(""));
    // Reserved names are case-sensitive, so this spelling is looked up as an ordinary keyword and
    // not found.
    EXPECT_EQ(outcome(results[7]), fault(-32601, "Unknown keyword name: __INTRO__"));
    const QString init = results[8].toObject()["ok"].toString();
    // Length and paragraph count pin the import text without repeating it: its four blank lines
    // split it into five parts. Both numbers must follow any change to that text.
    EXPECT_EQ(init.size(), 670);
    EXPECT_EQ(init.split("\n\n").size(), 5);
    EXPECT_TRUE(init.contains("| Library | Remote | http://127.0.0.1:8270 |"));
    EXPECT_EQ(outcome(results[9]), fault(-32601, "Unknown keyword name: nope"));
    EXPECT_EQ(outcome(results[10]), fault(-32601, "Unknown keyword name: nope"));
    // The fault quotes the offending value as XML-RPC text, so the number 5 appears as an i4
    // element and true, in the next check, as a boolean element holding 1.
    EXPECT_EQ(outcome(results[11]),
        fault(-32602, "Invalid argument type. Keyword name must a string: <value><i4>5</i4></value>"));
    EXPECT_EQ(outcome(results[12]), fault(-32602, "Invalid argument type. Keyword name must be a string: "
                                                  "<value><boolean>1</boolean></value>"));
    // The call has no parameters, so the name is an invalid value, which is described by a word
    // instead of XML.
    EXPECT_EQ(outcome(results[13]), fault(-32602, "Invalid argument type. Keyword name must a string: nothing"));
}

TEST_F(Registry, RunKeyword)
{
    add(robot, "nothing");
    add(robot, "echo", {"value"}, {}, [](anyrpc::Value& arguments) {
        // Returns a new copy of the first argument, because the result pointer owns its value
        // while the argument still belongs to the request.
        return detail::value_ptr(new anyrpc::Value(arguments[0]));
    });
    // A standard exception is the keyword's own failure and must come back as a FAIL result
    // carrying its text.
    add(robot, "fails", {}, {}, [](anyrpc::Value&) -> detail::value_ptr {
        throw std::runtime_error("Couldn't find product: Missing");
    });
    // An AnyRpcException must bypass the FAIL result and arrive as a fault with its code and
    // message unchanged.
    add(robot, "faults", {}, {}, [](anyrpc::Value&) -> detail::value_ptr {
        throw anyrpc::AnyRpcException(-32401, "Not String, type=0");
    });
    const QJsonArray results = callRemote(robot, {
                                                     call("run_keyword", {"nothing", QJsonArray{}}),
                                                     call("run_keyword", {"echo", QJsonArray{QJsonObject{{"a", 1}}}}),
                                                     call("run_keyword", {"fails", QJsonArray{}}),
                                                     call("run_keyword", {"faults", QJsonArray{}}),
                                                     call("run_keyword", {"nothing"}),
                                                     call("run_keyword", {"nothing", "not an array"}),
                                                     call("run_keyword", {"nope", QJsonArray{}}),
                                                     call("run_keyword", {7, QJsonArray{}}),
                                                     call("run_keyword", {"nothing", QJsonArray{}, QJsonObject{{"named", 1}}}),
                                                     call("get_library_information"),
                                                     call("get_keyword_types"),
                                                     call("get_keyword_tags", {"nothing"}),
                                                     call("run_keyword", {"nothing", QJsonArray{}}),
                                                 });
    ASSERT_EQ(results.size(), 13);
    EXPECT_EQ(outcome(results[0]), ok(QJsonObject{{"status", "PASS"}, {"return", ""}}));
    // Comparing JSON objects ignores member order, so the order on the wire is checked separately.
    EXPECT_EQ(results[0].toObject()["order"], (QJsonArray{"status", "return"}));
    EXPECT_EQ(outcome(results[1]), ok(QJsonObject{{"status", "PASS"}, {"return", QJsonObject{{"a", 1}}}}));
    EXPECT_EQ(outcome(results[2]),
        ok(QJsonObject{{"status", "FAIL"}, {"error", "Couldn't find product: Missing"}, {"return", ""}}));
    // On failure "error" stands between the other two, as runKeyword writes them.
    EXPECT_EQ(results[2].toObject()["order"], (QJsonArray{"status", "error", "return"}));
    EXPECT_EQ(outcome(results[3]), fault(-32401, "Not String, type=0"));
    // One call leaves out the argument array and the next sends a string in its place; both get
    // the same fault.
    EXPECT_EQ(outcome(results[4]), fault(-32602, "Invalid argument type. Parameters are not an array!"));
    EXPECT_EQ(outcome(results[5]), fault(-32602, "Invalid argument type. Parameters are not an array!"));
    // runKeyword says "method name" where the two query methods say "keyword name", so this text
    // differs from their faults.
    EXPECT_EQ(outcome(results[6]), fault(-32601, "Unknown method name: nope"));
    EXPECT_EQ(outcome(results[7]),
        fault(-32602, "Invalid argument type. Keyword name must be a string: <value><i4>7</i4></value>"));
    // The third parameter, an object of named values, is ignored and the keyword still passes.
    EXPECT_EQ(outcome(results[8]), ok(QJsonObject{{"status", "PASS"}, {"return", ""}}));
    // Calls 9 to 11 use RPC methods that are not registered, so the fault comes from the RPC layer
    // and not from a keyword lookup.
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ(outcome(results[i]), fault(-32601, "Method not found"));
    // Repeats the first call to show that the failures and faults before it leave the server able
    // to run keywords.
    EXPECT_EQ(outcome(results[12]), ok(QJsonObject{{"status", "PASS"}, {"return", ""}}));
}

// Each case expects an exception with an exact message; ADD_FAILURE marks the test as failed if
// the line before it returns normally.
TEST_F(Registry, RegistrationErrors)
{
    add(robot, "once");
    try {
        add(robot, "once");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Redefining keyword \"once\"!");
    }
    try {
        // setName throws by itself, so the chain never gets as far as registering anything.
        robot.keywordBuilder().setName("");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can not create keyword with empty name");
    }
    server other;
    try {
        // The fixture's server already listens on the port reported here, so the second bind has
        // to fail.
        other.listen(robot.port());
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "can't bind to port for robotframework");
    }
}
