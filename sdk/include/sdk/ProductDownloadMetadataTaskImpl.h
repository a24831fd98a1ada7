#pragma once

#include "sdk/ProductDownloadMetadata.h"
#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/download/" + "full-products", "updates" or "players" + "/" + UPID, read as artifacts.
class ProductDownloadMetadataTaskImpl
    : public SDKTaskHttp<ProductDownloadMetadataRequest, std::vector<ProductDownloadMetadata>> {
public:
    /// Throws std::invalid_argument for a request without a valid type.
    ProductDownloadMetadataTaskImpl(const ConnectionSettings& settings, std::string token,
        const ProductDownloadMetadataRequest& request);

    /// The path of a download-metadata request; throws std::invalid_argument without a type.
    static std::string pathFor(const ProductDownloadMetadataRequest& request);

protected:
    std::vector<unsigned char> requestBody(const ProductDownloadMetadataRequest& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<std::vector<ProductDownloadMetadata>> handleResponse(web::http::http_response response) override;

private:
    ProductDownloadMetadataRequest::Type type;
};

} // namespace zel::cloud::sdk
