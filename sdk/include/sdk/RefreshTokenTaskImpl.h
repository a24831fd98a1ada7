#pragma once

#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// POST "/auth/refresh_token" with the refresh token as bearer; yields a session with the new
/// access token and the refresh token that was sent.
class RefreshTokenTaskImpl : public SDKTaskHttp<RefreshTokenData, Session> {
public:
    RefreshTokenTaskImpl(const ConnectionSettings& settings, std::string refreshToken);

protected:
    std::vector<unsigned char> requestBody(const RefreshTokenData& request) override;
    pplx::task<Session> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
