/*
 * Fetches the toggles of one UPID with a bodiless GET whose path carries it, and accepts the reply
 * only if it names the same UPID.
 */
#include "sdk/FeatureTogglesTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

FeatureTogglesTaskImpl::FeatureTogglesTaskImpl(const ConnectionSettings& settings, std::string token, const UPID& upid)
    : SDKTaskHttp(settings, std::move(token), "/toggles/" + upid.toString())
{
}

std::vector<unsigned char> FeatureTogglesTaskImpl::requestBody(const UPID&)
{
    return {};
}

void FeatureTogglesTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    // Set after the base call so that GET stands whatever method the base chose.
    request.set_method(web::http::methods::GET);
}

pplx::task<FeatureToggles> FeatureTogglesTaskImpl::handleResponse(web::http::http_response response)
{
    // Copied so that the lambda holds its own UPID and does not reach into the task.
    const UPID requested = requestData;
    return convertBody(
        response, [requested](const replies::Body& body) { return replies::featureToggles(body, requested); },
        parseErrorBody);
}

} // namespace zel::cloud::sdk
