#pragma once

#include "anyrpc/stream.h"
#include "anyrpc/value.h"

#include <map>
#include <string>

namespace anyrpc {

// One callable of the server's method table. An owned method is deleted by the table.
class Method {
public:
    Method(std::string name, std::string help, bool owned = true)
        : name_(std::move(name))
        , help_(std::move(help))
        , owned_(owned)
    {
    }
    virtual ~Method() = default;
    // params: the call's parameters (an array); result arrives invalid. Failures are thrown
    // as AnyRpcException and become the call's fault.
    virtual void execute(Value& params, Value& result) { (void)params, (void)result; }

    const std::string& name() const { return name_; }
    const std::string& help() const { return help_; }
    bool isOwned() const { return owned_; }

private:
    std::string name_;
    std::string help_;
    bool owned_;
};

// Methods ordered by the bytes of their names; names are unique.
class MethodManager {
public:
    MethodManager();
    ~MethodManager();
    MethodManager(const MethodManager&) = delete;
    MethodManager& operator=(const MethodManager&) = delete;

    // Fails with -32604 for a name already present, deleting the method when it is owned.
    void addMethod(Method* method);
    Method* find(const std::string& name) const;
    const std::map<std::string, Method*>& methods() const { return methods_; }

private:
    std::map<std::string, Method*> methods_;
};

class MethodInternal : public Method {
public:
    MethodInternal(std::string name, std::string help, MethodManager* manager)
        : Method(std::move(name), std::move(help), true)
        , manager_(manager)
    {
    }

protected:
    MethodManager* manager_;
};

class ListMethod : public MethodInternal {
public:
    explicit ListMethod(MethodManager* manager);
    void execute(Value& params, Value& result) override;
};

class HelpMethod : public MethodInternal {
public:
    explicit HelpMethod(MethodManager* manager);
    void execute(Value& params, Value& result) override;
};

// A fault value: the map {faultCode, faultString}.
void setFault(int code, const std::string& message, Value& value);
// A complete fault methodResponse for a fresh fault value.
void writeFault(int code, const std::string& message, Stream& stream);

// Answers one XML-RPC POST body: parses it in place (the body must be writable and followed by a
// zero byte), runs the method or system.multicall, writes the response or a fault. Never throws.
void handleXmlRpcRequest(MethodManager& manager, char* body, std::size_t length, Stream& response);

} // namespace anyrpc
