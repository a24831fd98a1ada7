#pragma once

#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// GET "/download" + the given rest of the path; the metalink document is the result, as text.
/// The rest must begin with "/" and hold no control characters, blanks, backslashes, "#" or ".."
/// segments, otherwise the request fails with code 1 before anything is sent.
class MetalinkFileTaskImpl : public SDKTaskHttp<std::string, std::string> {
public:
    MetalinkFileTaskImpl(const ConnectionSettings& settings, std::string token, const std::string& pathRest);

    static bool isAcceptablePathRest(const std::string& pathRest);

protected:
    std::vector<unsigned char> requestBody(const std::string& request) override;
    void prepareRequest(web::http::http_request& request) override;
    pplx::task<std::string> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
