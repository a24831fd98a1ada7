#pragma once

#include <map>
#include <string>

namespace zel::cloud::client {

// One request of the client's URL scheme "velmora-orvane:".
struct RpcRequest {
    enum Command {
        AddProduct = 1
    };

    int command = AddProduct;
    std::string version; // "v1"
    std::map<std::string, std::string> parameters; // "upid" when the URL names a product
};

// Parses "velmora-orvane:" with zero to two slashes, "v1/add_product" and optionally
// "?upid=" with an identifier in the 8-4-4-4-12 form. Anything else throws
// std::invalid_argument("Invalid URL").
RpcRequest parseRpcRequestUrl(const std::string& text);

} // namespace zel::cloud::client
