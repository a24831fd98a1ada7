#pragma once

#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// POST "/auth/token" with user name and password; yields the new session.
class LogInTaskImpl : public SDKTaskHttp<LogInData, Session> {
public:
    LogInTaskImpl(const ConnectionSettings& settings, std::string token);

protected:
    std::vector<unsigned char> requestBody(const LogInData& request) override;
    pplx::task<Session> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
