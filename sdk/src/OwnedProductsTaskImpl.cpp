/*
 * Lists the products owned by the user behind the token, with a bodiless GET to
 * /users/me/products. One malformed UPID in the reply fails the whole list.
 */
#include "sdk/OwnedProductsTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

OwnedProductsTaskImpl::OwnedProductsTaskImpl(const ConnectionSettings& settings, std::string token)
    : SDKTaskHttp(settings, std::move(token), "/users/me/products")
{
}

// The path and the token say all there is to ask, so the argument is ignored.
std::vector<unsigned char> OwnedProductsTaskImpl::requestBody(const std::string&)
{
    return {};
}

void OwnedProductsTaskImpl::prepareRequest(web::http::http_request& request)
{
    SDKTaskHttp::prepareRequest(request);
    request.set_method(web::http::methods::GET);
}

pplx::task<std::vector<OwnedProduct>> OwnedProductsTaskImpl::handleResponse(web::http::http_response response)
{
    return convertBody(response, replies::ownedProducts, parseErrorBody);
}

} // namespace zel::cloud::sdk
