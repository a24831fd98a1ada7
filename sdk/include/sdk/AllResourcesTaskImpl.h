/*
 * Declares the request for the whole resource map, which is not tied to a session.
 */
#pragma once

#include "sdk/ProductResource.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/resources/": the resources of every product.
class AllResourcesTaskImpl : public SDKTaskHttp<std::string, AllResources> {
public:
    AllResourcesTaskImpl(const ConnectionSettings& settings, std::string token);

protected:
    std::vector<unsigned char> requestBody(const std::string& request) override;
    // The POST tasks do without this override; the common headers start as POST, while this
    // request is a GET.
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<AllResources> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
