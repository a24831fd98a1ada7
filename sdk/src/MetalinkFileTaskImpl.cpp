/*
 * Fetches a metalink document as text from a path below /download. The path rule is applied in
 * requestBody, not in the constructor: it throws instead of returning a body when
 * isAcceptablePathRest refuses the string.
 */
#include "sdk/MetalinkFileTaskImpl.h"

#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

MetalinkFileTaskImpl::MetalinkFileTaskImpl(const ConnectionSettings& settings, std::string token,
    const std::string& pathRest)
    : SDKTaskHttp(settings, std::move(token), "/download" + pathRest)
{
}

// Segments are tested only before a '?': "/a/../b" is refused, while "/a..b" and "/a?x=../b" pass.
bool MetalinkFileTaskImpl::isAcceptablePathRest(const std::string& pathRest)
{
    if (pathRest.empty() || pathRest.front() != '/')
        return false;
    // As unsigned char, UTF-8 bytes from 0x80 up stay above 0x20; where char is signed they would
    // be negative and be refused.
    for (unsigned char c : pathRest) {
        if (c < 0x20 || c == 0x7F || c == ' ' || c == '\\' || c == '#')
            return false;
    }
    std::size_t start = 0;
    while (start <= pathRest.size()) {
        std::size_t end = pathRest.find_first_of("/?", start);
        // Without another separator the segment runs to the end, so a closing ".." is tested too;
        // start then becomes size() + 1 and the loop ends.
        if (end == std::string::npos)
            end = pathRest.size();
        if (pathRest.compare(start, end - start, "..") == 0)
            return false;
        if (end < pathRest.size() && pathRest[end] == '?')
            break;
        start = end + 1;
    }
    return true;
}

std::vector<unsigned char> MetalinkFileTaskImpl::requestBody(const std::string& request)
{
    if (!isAcceptablePathRest(request))
        throw Exception(OtherFailureCode, "invalid metalink path");
    return {};
}

void MetalinkFileTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
    request.headers()[web::http::header_names::accept] = U("application/metalink4+xml");
}

pplx::task<std::string> MetalinkFileTaskImpl::handleResponse(web::http::http_response response)
{
    return convertBody(
        response, [](const std::vector<unsigned char>& body) { return std::string(body.begin(), body.end()); },
        parseErrorBody);
}

} // namespace zel::cloud::sdk
