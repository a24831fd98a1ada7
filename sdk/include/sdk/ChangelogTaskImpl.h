#pragma once

#include "sdk/Changelog.h"
#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/changelogs/" + UPID [+ "/" from + "/" to]; a from-version above the to-version fails
/// with code 5 before anything is sent.
class ChangelogTaskImpl : public SDKTaskHttp<ChangelogRequest, Changelog> {
public:
    ChangelogTaskImpl(const ConnectionSettings& settings, std::string token, const ChangelogRequest& request);

    static std::string pathFor(const ChangelogRequest& request);

protected:
    std::vector<unsigned char> requestBody(const ChangelogRequest& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<Changelog> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
