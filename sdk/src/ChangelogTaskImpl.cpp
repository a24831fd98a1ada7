/*
 * Fetches the changelog of one UPID with a GET, whole or for a version range. The range goes into
 * the path at construction and is checked only later, when the running chain asks for the body.
 */
#include "sdk/ChangelogTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

ChangelogTaskImpl::ChangelogTaskImpl(const ConnectionSettings& settings, std::string token,
    const ChangelogRequest& request)
    : SDKTaskHttp(settings, std::move(token), pathFor(request))
{
}

std::string ChangelogTaskImpl::pathFor(const ChangelogRequest& request)
{
    std::string path = "/changelogs/" + request.upid.toString();
    const VersionNumber null;
    // One version that is set is enough to add both path parts.
    if (request.fromVersion == null && request.toVersion == null)
        return path;
    return path + "/" + request.fromVersion.toString(3) + "/" + request.toVersion.toString(3);
}

std::vector<unsigned char> ChangelogTaskImpl::requestBody(const ChangelogRequest& request)
{
    // Equal versions pass. The throw comes inside the chain, so result() reports it and nothing is
    // sent.
    if (request.fromVersion > request.toVersion)
        throw Exception(InvalidChangelogRangeCode, "invalid changelog version range");
    return {};
}

void ChangelogTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
}

pplx::task<Changelog> ChangelogTaskImpl::handleResponse(web::http::http_response response)
{
    return convertBody(response, replies::changelog, parseErrorBody);
}

} // namespace zel::cloud::sdk
