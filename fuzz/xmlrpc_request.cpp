// XML-RPC request bodies over hostile bytes: every body gets one answer, a methodResponse that is
// well-formed XML holding either parameters or a fault, and nothing is thrown out of the handler.
#include "StartedLibrary.h"

#include <anyrpc/error.h>
#include <anyrpc/method.h>
#include <anyrpc/stream.h>
#include <zelxml/Document.h>
#include <zelxml/Nodes.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace anyrpc;

namespace {

// Methods of the three kinds a remote library has: one that hands its parameters back (so that
// every value the reader builds goes through the writer), one that faults, one that fails outright.
class Echo : public Method {
public:
    Echo() : Method("echo", "Answers its parameters.") {}
    void execute(Value& params, Value& result) override { result = params; }
};

class Fault : public Method {
public:
    Fault() : Method("fault", "Always a fault.") {}
    void execute(Value& params, Value&) override
    {
        throw AnyRpcException(-32500, "fault with " + std::to_string(params.size()) + " parameters");
    }
};

class Broken : public Method {
public:
    Broken() : Method("broken", "Fails with a foreign exception.") {}
    void execute(Value&, Value&) override { throw std::runtime_error("broken"); }
};

MethodManager& methods()
{
    static MethodManager* manager = [] {
        auto* m = new MethodManager;
        m->addMethod(new Echo);
        m->addMethod(new Fault);
        m->addMethod(new Broken);
        return m;
    }();
    return *manager;
}

void stopMethods() { delete &methods(); }

const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<methodResponse>";
const std::string kTail = "</methodResponse>\r\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    methods();
    fuzz::atExit(stopMethods);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As the connection hands it over: writable, followed by a zero byte.
    std::vector<char> body(data, data + size);
    body.push_back('\0');
    WriteStringStream response;
    try {
        handleXmlRpcRequest(methods(), body.data(), size, response);
    } catch (...) {
        fuzz::fail("handleXmlRpcRequest threw");
    }
    const std::string& text = response.str();
    fuzz::check(text.compare(0, kHead.size(), kHead) == 0, "the answer does not begin a methodResponse", text);
    fuzz::check(text.size() >= kHead.size() + kTail.size()
                    && text.compare(text.size() - kTail.size(), kTail.size(), kTail) == 0,
                "the answer does not end its methodResponse", text);

    zelxml::Document document;
    document.parse(text.data(), text.size());
    xercesc::DOMElement* root = nullptr;
    fuzz::check(document.element(root, -1), "the answer is no well-formed XML", text);
    xercesc::DOMNode* first = root;
    fuzz::check(zelxml::toFirstChildElement(first)
                    && (zelxml::nameEquals(first, "params") || zelxml::nameEquals(first, "fault")),
                "the answer holds neither parameters nor a fault", text);
    return 0;
}
