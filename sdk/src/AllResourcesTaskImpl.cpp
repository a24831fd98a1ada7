/*
 * Fetches the resource list from "/resources/" with a GET; the string that starts the task has no
 * effect on the request.
 */
#include "sdk/AllResourcesTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

AllResourcesTaskImpl::AllResourcesTaskImpl(const ConnectionSettings& settings, std::string token)
    : SDKTaskHttp(settings, std::move(token), "/resources/")
{
}

std::vector<unsigned char> AllResourcesTaskImpl::requestBody(const std::string&)
{
    return {};
}

void AllResourcesTaskImpl::prepareRequest(web::http::http_request& request)
{
    // The base sets the common headers; only the method differs, and the body stays the empty one
    // set before this call.
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
}

pplx::task<AllResources> AllResourcesTaskImpl::handleResponse(web::http::http_response response)
{
    return convertBody(response, replies::allResources, parseErrorBody);
}

} // namespace zel::cloud::sdk
