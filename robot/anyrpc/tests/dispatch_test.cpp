/*
 * Runs complete XML-RPC request bodies through the request handler and compares the whole response
 * text, so framing, escaping and fault codes are all checked together. Small builders assemble the
 * requests and the expected answers, while callable-backed methods registered with a manager
 * supply the behaviour under test. The cases cover lookup and parse faults, the system methods,
 * results and exceptions of user methods, unwritable fault messages and duplicate registration.
 * Each test gets a fresh manager, so methods added in one are unknown in the others.
 */
#include "anyrpc/method.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace anyrpc;

namespace {

// Adapts a callable to the Method interface, so a test can state a method's behaviour inline. The
// optional counter goes up on destruction, which makes deletion by the manager observable.
class Lambda : public Method {
public:
    Lambda(const char* name, std::function<void(Value&, Value&)> body, int* deleted = nullptr)
        : Method(name, "help of " + std::string(name))
        , body_(std::move(body))
        , deleted_(deleted)
    {
    }
    ~Lambda() override
    {
        if (deleted_)
            ++*deleted_;
    }
    void execute(Value& params, Value& result) override { body_(params, result); }

private:
    std::function<void(Value&, Value&)> body_;
    // May be null. Otherwise the counter must outlive this object, because the destructor writes
    // through it.
    int* deleted_;
};

// The handler gets a mutable copy with a zero appended, but the length passed excludes that zero.
// Taking the size from the string rather than searching for a terminator lets bodies with embedded
// zero bytes arrive whole.
std::string respond(MethodManager& methods, const std::string& body)
{
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back(0);
    WriteStringStream out;
    handleXmlRpcRequest(methods, buffer.data(), body.size(), out);
    return out.str();
}

std::string request(const std::string& name, const std::string& params = "")
{
    return "<?xml version=\"1.0\"?><methodCall><methodName>" + name + "</methodName><params>" + params
        + "</params></methodCall>";
}

std::string param(const std::string& value) { return "<param>" + value + "</param>"; }

const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<methodResponse>";

// The text is inserted as it stands, so callers must pass it already escaped, as with some
// &lt;message&gt;.
std::string fault(int code, const std::string& text)
{
    return head + "<fault><value><struct><member><name>faultCode</name><value><i4>" + std::to_string(code)
        + "</i4></value></member><member><name>faultString</name><value>" + text
        + "</value></member></struct></value></fault></methodResponse>\r\n";
}

std::string success(const std::string& value)
{
    return head + "<params><param>" + value + "</param></params></methodResponse>\r\n";
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names are deliberately out of alphabetical order here, which lets the listing test
        // show that the output is sorted. The manager takes over each allocated method, so nothing
        // is deleted here.
        for (const char* name : {"run_keyword", "get_keyword_names", "get_keyword_arguments", "get_keyword_documentation"})
            methods.addMethod(new Lambda(name, [](Value&, Value&) {}));
    }
    MethodManager methods;
};

} // namespace

TEST_F(Dispatch, FaultsForUnknownNamesAndBadBodies)
{
    EXPECT_EQ(respond(methods, request("nothing")), fault(-32601, "Method not found"));
    EXPECT_EQ(respond(methods, "this is not xml"), fault(-32700, "Parse error"));
    // The method named here is registered, so the fault comes from the truncated body and not from
    // a failed lookup.
    EXPECT_EQ(respond(methods, "<methodCall><methodName>run_keyword</methodName><params><param><value><i4>x"),
        fault(-32700, "Parse error"));
}

TEST_F(Dispatch, SystemMethods)
{
    // system.multicall is absent from this list, and the help request for it below faults as
    // unknown, although calling it works.
    const std::string names = "<value><array><data><value>get_keyword_arguments</value><value>get_keyword_documentation"
                              "</value><value>get_keyword_names</value><value>run_keyword</value><value>system."
                              "listMethods</value><value>system.methodHelp</value></data></array></value>";
    EXPECT_EQ(respond(methods, request("system.listMethods")), success(names));
    EXPECT_EQ(respond(methods, request("system.methodHelp", param("<value>system.listMethods</value>"))),
        success("<value>List all methods available on a server as an array of strings</value>"));
    EXPECT_EQ(respond(methods, request("system.methodHelp", param("<value>system.multicall</value>"))),
        fault(-32601, "Unknown method name: system.multicall"));
    EXPECT_EQ(respond(methods, request("system.methodHelp")), fault(-32602, "Invalid parameters"));
    EXPECT_EQ(respond(methods, request("system.methodHelp", param("<value><i4>5</i4></value>"))),
        fault(-32602, "Invalid parameters"));

    // Three entries exercise three outcomes in one request: a call that succeeds, a call to an
    // unknown name, and an entry that is not a struct at all.
    const std::string calls = param(
        "<value><array><data>"
        "<value><struct><member><name>methodName</name><value>system.listMethods</value></member>"
        "<member><name>params</name><value><array><data/></array></value></member></struct></value>"
        "<value><struct><member><name>methodName</name><value>nothing</value></member>"
        "<member><name>params</name><value><array><data/></array></value></member></struct></value>"
        "<value><i4>5</i4></value>"
        "</data></array></value>");
    // A failing entry neither stops the later ones nor turns the response into a fault. A
    // successful result is wrapped in a one-element array, which distinguishes it from the bare
    // faultCode struct of a failed call.
    EXPECT_EQ(respond(methods, request("system.multicall", calls)),
        success("<value><array><data><value><array><data>" + names + "</data></array></value>"
                                                                     "<value><struct><member><name>faultCode</name><value><i4>-32601</i4></value></member>"
                                                                     "<member><name>faultString</name><value>Method not found</value></member></struct></value>"
                                                                     "<value><struct><member><name>faultCode</name><value><i4>-32600</i4></value></member>"
                                                                     "<member><name>faultString</name><value>Invalid request</value></member></struct></value>"
                                                                     "</data></array></value>"));
    // Two parameters, or one that is not an array, fault the request as a whole instead of
    // producing per-call entries.
    EXPECT_EQ(respond(methods, request("system.multicall", param("<value/>") + param("<value/>"))),
        fault(-32602, "Invalid method parameters"));
    EXPECT_EQ(respond(methods, request("system.multicall", param("<value><i4>1</i4></value>"))),
        fault(-32602, "Invalid method parameters"));
}

TEST_F(Dispatch, MethodResultsAndFailures)
{
    methods.addMethod(new Lambda("nothing", [](Value&, Value&) {}));
    // Sets a result before throwing, to show that the response carries the fault alone and drops
    // the partial value.
    methods.addMethod(new Lambda("fails", [](Value&, Value& result) {
        result.setString("partial");
        throw AnyRpcException(-32602, "some <message>");
    }));
    // The explicit length of 3 keeps the zero byte inside the string. The method itself succeeds;
    // the failure arises later, when the writer reaches that byte, and the opening tags already
    // produced must not show up in the answer.
    methods.addMethod(new Lambda("zero", [](Value&, Value& result) { result.setString("a\0b", 3, true); }));
    methods.addMethod(new Lambda("standard", [](Value&, Value&) { throw std::runtime_error("went wrong"); }));
    // Throws something not derived from std::exception, so no message can be extracted and the
    // generic internal error text is expected.
    methods.addMethod(new Lambda("anything", [](Value&, Value&) { throw 42; }));
    // Returning the parameters unchanged shows that a method receives them as one array, in order
    // and with their types kept.
    methods.addMethod(new Lambda("echo", [](Value& params, Value& result) { result = params; }));

    EXPECT_EQ(respond(methods, request("nothing")), success("<value></value>"));
    EXPECT_EQ(respond(methods, request("fails")), fault(-32602, "some &lt;message&gt;"));
    EXPECT_EQ(respond(methods, request("zero")), fault(-32418, "Null value detection in string"));
    EXPECT_EQ(respond(methods, request("standard")), fault(-32603, "went wrong"));
    EXPECT_EQ(respond(methods, request("anything")), fault(-32603, "Internal error"));
    EXPECT_EQ(respond(methods, request("echo", param("<value><i4>7</i4></value>") + param("<value>x</value>"))),
        success("<value><array><data><value><i4>7</i4></value><value>x</value></data></array></value>"));
}

// A fault whose own message cannot be written (a zero byte that came with the request) still gets
// an answer: the writer's fault stands in for it, and nothing escapes the handler.
TEST_F(Dispatch, AFaultMessageThatCannotBeWrittenGivesTheWritersFault)
{
    // Building the message from pointer and length carries the zero byte into the fault text; the
    // pointer alone would cut it off there.
    methods.addMethod(new Lambda("refuses", [](Value& params, Value&) {
        throw AnyRpcException(-32602, "refused " + std::string(params[0].getString(), params[0].getStringLength()));
    }));
    const std::string zero("n\0me", 4);
    // Two routes lead to such a message: the unknown-name fault of system.methodHelp, which quotes
    // the requested name, and an exception thrown by a registered method.
    for (const std::string& body : {request("system.methodHelp", param("<value>" + zero + "</value>")),
             request("refuses", param("<value>" + zero + "</value>"))}) {
        std::string answer;
        EXPECT_NO_THROW(answer = respond(methods, body));
        EXPECT_EQ(answer, fault(-32418, "Null value detection in string"));
    }
}

TEST_F(Dispatch, RedefiningANameDeletesTheNewMethod)
{
    int deleted = 0;
    try {
        methods.addMethod(new Lambda(
            "run_keyword", [](Value&, Value&) {}, &deleted));
        // Reached only when the duplicate name was accepted without an exception.
        ADD_FAILURE();
    } catch (const AnyRpcException& e) {
        EXPECT_EQ(e.code(), -32604);
        EXPECT_EQ(e.message(), "Attempt to redefine method name: run_keyword");
    }
    // Exactly one deletion is expected: 0 would mean the rejected method leaked or was kept, and 2
    // that it was freed twice.
    EXPECT_EQ(deleted, 1);
}
