/*
 * Declares the request that lists the products of one account.
 */
#pragma once

#include "sdk/OwnedProduct.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/users/me/products" for the session's user.
class OwnedProductsTaskImpl : public SDKTaskHttp<std::string, std::vector<OwnedProduct>> {
public:
    // Client::ownedProducts keeps the address of the caller's Session, so that object must outlive
    // the task this constructs.
    OwnedProductsTaskImpl(const ConnectionSettings& settings, std::string token);

protected:
    std::vector<unsigned char> requestBody(const std::string& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<std::vector<OwnedProduct>> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
