// XML-RPC request bodies over hostile bytes: every body gets one answer, a whole methodResponse,
// and nothing is thrown out of the handler. Where the request's texts are plain (valid UTF-8, no
// control characters, no character references) the answer is well-formed XML holding either
// parameters or a fault; other texts are answered as they came (the writer passes bytes on and
// writes control characters as references), which strict XML readers refuse.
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
    Echo()
        : Method("echo", "Answers its parameters.") {}
    void execute(Value& params, Value& result) override { result = params; }
};

class Fault : public Method {
public:
    Fault()
        : Method("fault", "Always a fault.") {}
    void execute(Value& params, Value&) override
    {
        throw AnyRpcException(-32500, "fault with " + std::to_string(params.size()) + " parameters");
    }
};

class Broken : public Method {
public:
    Broken()
        : Method("broken", "Fails with a foreign exception.") {}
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

// Valid UTF-8 without control characters or character references.
bool plainText(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t c = data[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == '&' && i + 1 < size && data[i + 1] == '#')
            return false;
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1
            : (c >> 4) == 14                             ? 2
            : (c >> 3) == 30                             ? 3
                                                         : 4;
        if (extra == 4 || (extra > 0 && (c == 0xC0 || c == 0xC1 || c > 0xF4)))
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if (i + k >= size || (data[i + k] & 0xC0) != 0x80)
                return false;
        if (extra == 2 && c == 0xE0 && data[i + 1] < 0xA0)
            return false; // overlong
        if (extra == 2 && c == 0xED && data[i + 1] >= 0xA0)
            return false; // a surrogate
        if (extra == 2 && c == 0xEF && data[i + 1] == 0xBF && data[i + 2] >= 0xBE)
            return false; // U+FFFE and U+FFFF, no characters of XML
        if (extra == 3 && ((c == 0xF0 && data[i + 1] < 0x90) || (c == 0xF4 && data[i + 1] >= 0x90)))
            return false;
        i += extra + 1;
    }
    return true;
}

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

    if (!plainText(data, size))
        return 0;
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
