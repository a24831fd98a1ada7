/*
 * Implements a remote keyword server: keywords are registered by name through a builder and then
 * listed, described and run through four XML-RPC methods. The builder collects a keyword's parts
 * and hands them to server::addKeyword, which stores them in the map that the four methods read.
 * Bad parameters and unknown names leave as RPC faults, while a keyword that fails with a standard
 * exception gives a normal result with status FAIL.
 */
#include "robot/server.h"

#include "implementation.h"

#include "anyrpc/xmlwriter.h"

#include <stdexcept>

namespace zel::robot {

namespace {

// The import documentation of the library, returned for "__init__".
const char importDocumentation[] = "Connects to the remote server at the given ``uri``.\n\n"
                                   "The optional ``timeout`` sets how long to wait when first connecting to the server and when a connection "
                                   "closes unexpectedly. It is given as seconds (for example ``30`` or ``120``) or in Robot Framework's time "
                                   "format (for example ``30s`` or ``1 minute 30 seconds``).\n\n"
                                   "The default timeout is typically several minutes, depending on the operating system and its configuration. "
                                   "Notice that a timeout shorter than the execution time of a keyword interrupts that keyword.\n\n"
                                   "_Example:_\n\n"
                                   "A robot script connects to this library by importing it with the keyword in the table below:\n"
                                   "| Library | Remote | http://127.0.0.1:8270 |";

// The text form of an offending value in a message: its XML-RPC text.
std::string describe(const anyrpc::Value& value)
{
    // A missing parameter arrives here as an invalid value and has no XML text to show, so it gets
    // a word of its own.
    if (value.isInvalid())
        return "nothing";
    try {
        anyrpc::WriteStringStream text;
        anyrpc::XmlWriter writer(text);
        value.traverse(writer);
        return text.str();
    } catch (const anyrpc::AnyRpcException&) {
        // A value the writer refuses must not replace the error being reported, so its type number
        // stands in for the text.
        return "type " + std::to_string(value.getType());
    }
}

// Gives a shared invalid value when params is not an array or is too short, so callers can test
// the kind without checking the size first. The static outlives the call, which keeps the returned
// reference valid.
const anyrpc::Value& parameter(anyrpc::Value& params, std::size_t index)
{
    static const anyrpc::Value none;
    return params.isArray() && index < params.size() ? params[index] : none;
}

std::string keywordName(anyrpc::Value& params, const char* message)
{
    const anyrpc::Value& name = parameter(params, 0);
    if (!name.isString())
        throw anyrpc::AnyRpcException(anyrpc::AnyRpcErrorInvalidParams, message + describe(name));
    return std::string(name.getString(), name.getStringLength());
}

} // namespace

// Must come before setFunction, which registers under the name held at that moment. An empty name
// is refused here, before anything reaches the registry.
keyword_builder& keyword_builder::setName(const std::string& name)
{
    if (name.empty())
        throw std::runtime_error("Can not create keyword with empty name");
    name_ = name;
    return *this;
}

keyword_builder& keyword_builder::setDocumentation(const std::string& documentation,
    const std::vector<std::string>& argumentNames)
{
    keyword_.documentation = documentation;
    keyword_.argumentNames = argumentNames;
    return *this;
}

// Ends the chain: add_ runs at once, so the name and documentation must already be set. Anything
// set afterwards does not reach the stored keyword. An exception for a duplicate name comes out of
// this call.
void keyword_builder::setFunction(const std::vector<std::string>& argumentDescriptions,
    detail::keyword_function function)
{
    keyword_.argumentDescriptions = argumentDescriptions;
    keyword_.function = std::move(function);
    add_(name_, keyword_);
}

// The handlers capture this, so the object must keep its address while the HTTP server can call
// them; server holds it through a unique_ptr.
server::implementation::implementation()
{
    using namespace std::placeholders;
    httpServer.addMethod(new detail::RPCMethod("get_keyword_names", "List all keywords available",
        [this](anyrpc::Value& p, anyrpc::Value& r) { getKeywordNames(p, r); }));
    httpServer.addMethod(new detail::RPCMethod("run_keyword", "Run a keyword",
        [this](anyrpc::Value& p, anyrpc::Value& r) { runKeyword(p, r); }));
    httpServer.addMethod(new detail::RPCMethod("get_keyword_documentation", "get keyword documentation",
        [this](anyrpc::Value& p, anyrpc::Value& r) { getKeywordDocumentation(p, r); }));
    httpServer.addMethod(new detail::RPCMethod("get_keyword_arguments", "get list of arguments for keyword",
        [this](anyrpc::Value& p, anyrpc::Value& r) { getKeywordArguments(p, r); }));
}

bool server::implementation::insert(const std::string& name, const detail::keyword& keyword)
{
    // emplace leaves an existing entry untouched, so the first registration of a name survives a
    // refused second one.
    return keywords.emplace(name, keyword).second;
}

void server::implementation::getKeywordNames(anyrpc::Value&, anyrpc::Value& result)
{
    // Making the result an array first means an empty registry answers with an empty list, not
    // with an invalid value.
    result.setArray();
    result.reserve(keywords.size());
    for (const auto& entry : keywords)
        result.pushBack(anyrpc::Value(entry.first));
}

void server::implementation::getKeywordArguments(anyrpc::Value& params, anyrpc::Value& result)
{
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must a string: ");
    const auto found = keywords.find(name);
    if (found == keywords.end())
        throw anyrpc::AnyRpcException(anyrpc::AnyRpcErrorMethodNotFound, "Unknown keyword name: " + name);
    const detail::keyword& keyword = found->second;
    // The descriptions set the number of arguments and the names only label them. Two descriptions
    // without names give arg1 and arg2; one description with the names first and second gives just
    // first.
    const std::size_t count = keyword.argumentDescriptions.size();
    result.setArray();
    for (std::size_t i = 0; i < count; ++i)
        result.pushBack(anyrpc::Value(i < keyword.argumentNames.size() ? keyword.argumentNames[i]
                                                                       : "arg" + std::to_string(i + 1)));
}

void server::implementation::getKeywordDocumentation(anyrpc::Value& params, anyrpc::Value& result)
{
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must be a string: ");
    // The two reserved names are answered before the lookup, so a keyword registered under either
    // of them could be run but its own documentation would not be shown.
    if (name == "__init__") {
        result.setString(importDocumentation);
        return;
    }
    if (name == "__intro__") {
        result.setString(introduction);
        return;
    }
    const auto found = keywords.find(name);
    if (found == keywords.end())
        throw anyrpc::AnyRpcException(anyrpc::AnyRpcErrorMethodNotFound, "Unknown keyword name: " + name);
    std::string text = "Arguments: ";
    const auto& descriptions = found->second.argumentDescriptions;
    // Descriptions are joined by single spaces: two of "string" give "Arguments: string string",
    // then a blank line and the documentation. Without arguments the heading still appears.
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        text += (i ? " " : "") + descriptions[i];
    text += "\n\n" + found->second.documentation;
    result.setString(text);
}

void server::implementation::runKeyword(anyrpc::Value& params, anyrpc::Value& result)
{
    const std::string name = keywordName(params, "Invalid argument type. Keyword name must be a string: ");
    // The second parameter must be the argument array, even when the keyword takes none.
    // Parameters after it are ignored.
    if (!params.isArray() || params.size() < 2 || !params[1].isArray())
        throw anyrpc::AnyRpcException(anyrpc::AnyRpcErrorInvalidParams,
            "Invalid argument type. Parameters are not an array!");
    const auto found = keywords.find(name);
    if (found == keywords.end())
        throw anyrpc::AnyRpcException(anyrpc::AnyRpcErrorMethodNotFound, "Unknown method name: " + name);
    // Only std::exception becomes a FAIL result. An AnyRpcException thrown by the keyword is not
    // caught here and reaches the client as a fault with its own code.
    try {
        detail::value_ptr returned;
        // A keyword without a function passes, and a null or invalid return value is sent as an
        // empty string, so a result has a "return" member in each case.
        if (found->second.function)
            returned = found->second.function(params[1]);
        result["status"] = anyrpc::Value("PASS");
        if (returned && returned->isValid())
            result["return"] = std::move(*returned);
        else
            result["return"] = anyrpc::Value("");
    } catch (const std::exception& failure) {
        // Drops whatever the try block had already written, so the members are created afresh in
        // the order status, error, return.
        result.setInvalid();
        result["status"] = anyrpc::Value("FAIL");
        result["error"] = anyrpc::Value(failure.what());
        result["return"] = anyrpc::Value("");
    }
}

server::server()
    : impl_(std::make_unique<implementation>()) {}

server::~server() = default;

// Port 0 lets the system choose a free port, which port() then reports.
void server::listen(int port)
{
    if (!impl_->httpServer.bindAndListen(port, 5))
        throw std::runtime_error("can't bind to port for robotframework");
}

int server::port() const { return impl_->httpServer.port(); }

void server::work(int milliseconds) { impl_->httpServer.work(milliseconds); }

// The builder's callback keeps a pointer to this server, so the server must outlive the builder
// and stay in place.
keyword_builder server::keywordBuilder()
{
    return keyword_builder([this](const std::string& name, const detail::keyword& keyword) { addKeyword(name, keyword); });
}

void server::addKeyword(const std::string& name, const detail::keyword& keyword)
{
    if (!impl_->insert(name, keyword))
        throw std::runtime_error("Redefining keyword \"" + name + "\"!");
}

} // namespace zel::robot
