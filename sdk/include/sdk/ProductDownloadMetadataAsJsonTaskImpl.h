#pragma once

#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// The download-metadata request with "Accept" "application/json"; the JSON text is the result
/// and error bodies are read as JSON.
class ProductDownloadMetadataAsJsonTaskImpl : public SDKTaskHttp<ProductDownloadMetadataRequest, std::string> {
public:
    /// Throws std::invalid_argument for a request without a valid type.
    ProductDownloadMetadataAsJsonTaskImpl(const ConnectionSettings& settings, std::string token,
        const ProductDownloadMetadataRequest& request);

protected:
    std::vector<unsigned char> requestBody(const ProductDownloadMetadataRequest& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<std::string> handleResponse(web::http::http_response response) override;

private:
    ProductDownloadMetadataRequest::Type type;
};

} // namespace zel::cloud::sdk
