/*
 * Fetches download metadata from the same path as ProductDownloadMetadataTaskImpl, but asks for
 * JSON and hands over the text unparsed. Only an error reply is parsed, to be thrown as an
 * exception.
 */
#include "sdk/ProductDownloadMetadataAsJsonTaskImpl.h"

#include "sdk/ProductDownloadMetadataTaskImpl.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

ProductDownloadMetadataAsJsonTaskImpl::ProductDownloadMetadataAsJsonTaskImpl(
    const ConnectionSettings& settings, std::string token, const ProductDownloadMetadataRequest& request)
    : SDKTaskHttp(settings, std::move(token), ProductDownloadMetadataTaskImpl::pathFor(request))
    , type(request.type)
{
}

std::vector<unsigned char> ProductDownloadMetadataAsJsonTaskImpl::requestBody(const ProductDownloadMetadataRequest&)
{
    return {};
}

void ProductDownloadMetadataAsJsonTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
    // This header sets the request apart from the protobuf one; path and method are the same.
    request.headers()[web::http::header_names::accept] = U("application/json");
}

pplx::task<std::string> ProductDownloadMetadataAsJsonTaskImpl::handleResponse(web::http::http_response response)
{
    // Only 200 counts as success; another status, even 204, is read as a JSON error body.
    if (response.status_code() == web::http::status_codes::OK) {
        return response.extract_vector().then(
            [](std::vector<unsigned char> body) { return std::string(body.begin(), body.end()); });
    }
    // parseJsonErrorBody throws on every path, so the lambda needs no return statement; its
    // declared return type keeps the task a task of std::string.
    return response.extract_json().then([](web::json::value body) -> std::string { parseJsonErrorBody(body); });
}

} // namespace zel::cloud::sdk
