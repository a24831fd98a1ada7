/*
 * Fetches download metadata for one UPID by a bodiless GET whose path depends on the request type.
 * The type is also kept in the task, because the conversion of the reply needs it again. pathFor
 * serves the JSON variant too, so both tasks ask for the same address.
 */
#include "sdk/ProductDownloadMetadataTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

#include <stdexcept>

namespace zel::cloud::sdk {

ProductDownloadMetadataTaskImpl::ProductDownloadMetadataTaskImpl(const ConnectionSettings& settings, std::string token,
    const ProductDownloadMetadataRequest& request)
    : SDKTaskHttp(settings, std::move(token), pathFor(request))
    , type(request.type)
{
}

std::string ProductDownloadMetadataTaskImpl::pathFor(const ProductDownloadMetadataRequest& request)
{
    // Stays null for a type outside the three cases, which then throws. The constructors call this
    // while setting up their base, so such a request never becomes a task.
    const char* word = nullptr;
    switch (request.type) {
    case ProductDownloadMetadataRequest::FullProducts:
        word = "full-products";
        break;
    case ProductDownloadMetadataRequest::Updates:
        word = "updates";
        break;
    case ProductDownloadMetadataRequest::Players:
        word = "players";
        break;
    }
    if (word == nullptr)
        throw std::invalid_argument("You need to specify the download type, probably you want to create the data "
                                    "object using a different ctor.");
    // Updates gives "/download/updates/" followed by the UPID text.
    return std::string("/download/") + word + "/" + request.upid.toString();
}

std::vector<unsigned char> ProductDownloadMetadataTaskImpl::requestBody(const ProductDownloadMetadataRequest&)
{
    return {};
}

void ProductDownloadMetadataTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
}

pplx::task<std::vector<ProductDownloadMetadata>>
ProductDownloadMetadataTaskImpl::handleResponse(web::http::http_response response)
{
    // A local copy, so the lambda need not keep the task alive to know the type.
    const auto requestType = type;
    return convertBody(
        response, [requestType](const replies::Body& body) { return replies::downloadMetadata(body, requestType); },
        parseErrorBody);
}

} // namespace zel::cloud::sdk
