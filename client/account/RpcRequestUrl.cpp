/*
 * Checks a request URL against one fixed pattern and takes the version and the optional product
 * identifier from its groups.
 */
#include "RpcRequestUrl.h"

#include <regex>
#include <stdexcept>

namespace zel::cloud::client {

RpcRequest parseRpcRequestUrl(const std::string& text)
{
    static const std::regex grammar(
        "velmora-orvane:/{0,2}(v1)/add_product"
        "(\\?upid=([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}))?");
    std::smatch match;
    if (!std::regex_match(text, match, grammar))
        throw std::invalid_argument("Invalid URL");
    RpcRequest request;
    request.command = RpcRequest::AddProduct;
    request.version = match[1].str();
    if (match[3].matched)
        request.parameters["upid"] = match[3].str();
    return request;
}

} // namespace zel::cloud::client
