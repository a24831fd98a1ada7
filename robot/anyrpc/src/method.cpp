/*
 * Answers an XML-RPC request body: handleXmlRpcRequest() parses it into a Document, finds the
 * named method in the MethodManager, runs it and writes its result or a fault to the response
 * stream. system.multicall is handled apart from the registry, by multicall(), which runs a list
 * of calls and collects one entry for each. Methods report failure by throwing, and the callers
 * turn exceptions into faults. The manager starts out with two built-in methods that read its own
 * registry.
 */
#include "anyrpc/method.h"

#include "anyrpc/document.h"
#include "anyrpc/xmlreader.h"
#include "anyrpc/xmlwriter.h"

#include <exception>

namespace anyrpc {

namespace {

const char responseStart[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<methodResponse><params><param>";
const char responseEnd[] = "</param></params></methodResponse>\r\n";
const char faultStart[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<methodResponse><fault>";
const char faultEnd[] = "</fault></methodResponse>\r\n";

// Fills one entry per call in the same order: a value wrapped in a one-element array, or a fault
// struct, so that the client can tell them apart. A failing call does not stop the ones after it.
void multicall(MethodManager& manager, Value& calls, Value& result)
{
    const std::size_t count = calls.size();
    result.setArray();
    result.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value call = std::move(calls[i]);
        Value& entry = result[i];
        const Value* name = call.isMap() ? call.findMember("methodName") : nullptr;
        Value* params = call.isMap() ? call.findMember("params") : nullptr;
        if (!name || !name->isString() || !params) {
            setFault(AnyRpcErrorInvalidRequest, "Invalid request", entry);
            continue;
        }
        // system.multicall is not among the names the manager registers itself, so a nested one
        // ends as "Method not found" unless a method was added under that name.
        Method* method = manager.find(std::string(name->getString(), name->getStringLength()));
        if (!method) {
            setFault(AnyRpcErrorMethodNotFound, "Method not found", entry);
            continue;
        }
        try {
            Value single;
            method->execute(*params, single);
            // A method may leave its result unset, and the entry still needs a value.
            if (single.isInvalid())
                single.setString("");
            entry.setArray();
            entry[0] = single;
        } catch (const AnyRpcException& failure) {
            // The failure may have come after entry became an array; setFault() adds members by
            // name and needs it cleared.
            entry.setInvalid();
            setFault(failure.code(), failure.message(), entry);
        } catch (const std::exception& failure) {
            entry.setInvalid();
            setFault(AnyRpcErrorInternalError, failure.what()[0] ? failure.what() : "Internal error", entry);
        } catch (...) {
            entry.setInvalid();
            setFault(AnyRpcErrorInternalError, "Internal error", entry);
        }
    }
}

} // namespace

MethodManager::MethodManager()
{
    addMethod(new ListMethod(this));
    addMethod(new HelpMethod(this));
}

MethodManager::~MethodManager()
{
    for (auto& [name, method] : methods_)
        if (method->isOwned())
            delete method;
}

// Takes over an owned method even when it throws: a duplicate is deleted, so the caller must not
// touch the pointer afterwards.
void MethodManager::addMethod(Method* method)
{
    if (methods_.count(method->name())) {
        // Copied because the message is built after the method may be gone.
        const std::string name = method->name();
        if (method->isOwned())
            delete method;
        throw AnyRpcException(AnyRpcErrorMethodRedefine, "Attempt to redefine method name: " + name);
    }
    methods_.emplace(method->name(), method);
}

Method* MethodManager::find(const std::string& name) const
{
    const auto found = methods_.find(name);
    return found == methods_.end() ? nullptr : found->second;
}

ListMethod::ListMethod(MethodManager* manager)
    : MethodInternal("system.listMethods", "List all methods available on a server as an array of strings", manager)
{
}

void ListMethod::execute(Value&, Value& result)
{
    result.setArray();
    for (const auto& [name, method] : manager_->methods())
        result.pushBack(Value(name));
}

HelpMethod::HelpMethod(MethodManager* manager)
    : MethodInternal("system.methodHelp", "Retrieve the help string for a named method", manager)
{
}

void HelpMethod::execute(Value& params, Value& result)
{
    if (!params.isArray() || params.size() != 1 || !params[0].isString())
        throw AnyRpcException(AnyRpcErrorInvalidParams, "Invalid parameters");
    const std::string name(params[0].getString(), params[0].getStringLength());
    const Method* method = manager_->find(name);
    if (!method)
        throw AnyRpcException(AnyRpcErrorMethodNotFound, "Unknown method name: " + name);
    result.setString(method->help());
}

void setFault(int code, const std::string& message, Value& value)
{
    value["faultCode"] = Value(static_cast<std::int32_t>(code));
    value["faultString"] = Value(message);
}

// The stream already holds the opening text when traverse() throws on an unwritable message, so a
// caller has to clear it before trying again.
void writeFault(int code, const std::string& message, Stream& stream)
{
    Value fault;
    setFault(code, message, fault);
    XmlWriter writer(stream);
    stream.put(faultStart);
    fault.traverse(writer);
    stream.put(faultEnd);
}

void handleXmlRpcRequest(MethodManager& manager, char* body, std::size_t length, Stream& response)
{
    // Output written before a failure can be taken back if the stream is a WriteBufferedStream.
    WriteBufferedStream* buffered = dynamic_cast<WriteBufferedStream*>(&response);
    auto discard = [&] {
        if (buffered)
            buffered->clear();
    };
    // The fault of a failure in place of whatever was written. A message the writer refuses (a zero
    // byte that came with the request, as in an unknown name) gives the writer's own fault instead:
    // every request gets an answer, and nothing leaves the handler.
    auto fault = [&](int code, const std::string& message) {
        discard();
        try {
            writeFault(code, message, response);
        } catch (const AnyRpcException& unwritable) {
            discard();
            writeFault(unwritable.code(), unwritable.message(), response);
        }
    };
    // Strings in the document may point into body, which is changed by the parsing and has to
    // outlive the document.
    InSituStringStream in(body, length, true, false);
    XmlReader reader(in);
    Document document;
    const std::string name = reader.parseRequest(document);
    // Tested before the document is used, since a failed parse may leave it half built.
    if (reader.hasParseError()) {
        writeFault(AnyRpcErrorParseError, "Parse error", response);
        return;
    }
    try {
        Value params = std::move(document.getValue());
        Value result;
        if (name == "system.multicall") {
            // The parameters are one array holding the array of calls, hence params[0].
            if (!params.isArray() || params.size() != 1 || !params[0].isArray()) {
                writeFault(AnyRpcErrorInvalidParams, "Invalid method parameters", response);
                return;
            }
            multicall(manager, params[0], result);
        } else {
            Method* method = manager.find(name);
            if (!method) {
                writeFault(AnyRpcErrorMethodNotFound, "Method not found", response);
                return;
            }
            method->execute(params, result);
        }
        if (result.isInvalid())
            result.setString("");
        XmlWriter writer(response);
        response.put(responseStart);
        // Can throw after part of the response is written, which is why fault() discards before it
        // writes.
        result.traverse(writer);
        response.put(responseEnd);
    } catch (const AnyRpcException& failure) {
        fault(failure.code(), failure.message());
    } catch (const std::exception& failure) {
        // Anything else a method throws would leave the server's work slice and the event loop.
        fault(AnyRpcErrorInternalError, failure.what()[0] ? failure.what() : "Internal error");
    } catch (...) {
        fault(AnyRpcErrorInternalError, "Internal error");
    }
}

} // namespace anyrpc
