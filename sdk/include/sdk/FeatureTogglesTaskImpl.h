#pragma once

#include "sdk/Changelog.h"
#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/toggles/" + UPID; the reply must name the requested product.
class FeatureTogglesTaskImpl : public SDKTaskHttp<UPID, FeatureToggles> {
public:
    FeatureTogglesTaskImpl(const ConnectionSettings& settings, std::string token, const UPID& upid);

protected:
    std::vector<unsigned char> requestBody(const UPID& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<FeatureToggles> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
