#pragma once

#include "anyrpc/method.h"
#include "anyrpc/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::robot {

namespace detail {

// Releases a keyword's result.
struct anyrpc_value_deleter {
    void operator()(anyrpc::Value* value) const { delete value; }
};

using value_ptr = std::unique_ptr<anyrpc::Value, anyrpc_value_deleter>;

// A keyword's function: takes the argument array, returns its result (an invalid value or null
// for no result). Standard exceptions become a FAIL result; AnyRpcExceptions become a fault.
using keyword_function = std::function<value_ptr(anyrpc::Value& arguments)>;

// One entry of the keyword registry.
struct keyword {
    std::string documentation;
    // One per argument: their number is the keyword's argument count.
    std::vector<std::string> argumentDescriptions;
    // The names get_keyword_arguments reports; missing ones become "arg1", "arg2", ...
    std::vector<std::string> argumentNames;
    keyword_function function;
};

// An XML-RPC method bound to one protocol operation of the server.
class RPCMethod : public anyrpc::Method {
public:
    using operation = std::function<void(anyrpc::Value& params, anyrpc::Value& result)>;
    RPCMethod(std::string name, std::string help, operation bound)
        : Method(std::move(name), std::move(help), true)
        , operation_(std::move(bound))
    {
    }
    void execute(anyrpc::Value& params, anyrpc::Value& result) override { operation_(params, result); }

private:
    operation operation_;
};

} // namespace detail

// Registers one keyword in three steps: setName, setDocumentation, setFunction (which registers).
class keyword_builder {
public:
    using registration = std::function<void(const std::string& name, const detail::keyword& keyword)>;
    explicit keyword_builder(registration add)
        : add_(std::move(add)) {}

    // An empty name raises "Can not create keyword with empty name".
    keyword_builder& setName(const std::string& name);
    keyword_builder& setDocumentation(const std::string& documentation, const std::vector<std::string>& argumentNames = {});
    // Builds the keyword and registers it; a name already registered raises "Redefining keyword".
    void setFunction(const std::vector<std::string>& argumentDescriptions, detail::keyword_function function);

private:
    registration add_;
    std::string name_;
    detail::keyword keyword_;
};

} // namespace zel::robot
