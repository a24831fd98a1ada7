#pragma once

#include "sdk/RequestData.h"
#include "sdk/SDKTaskHttp.h"

namespace zel::cloud::sdk {

/// POST "/users" with all eight fields; yields the new account's session.
class AccountCreationTaskImpl : public SDKTaskHttp<AccountCreationData, Session> {
public:
    AccountCreationTaskImpl(const ConnectionSettings& settings, std::string token);

protected:
    std::vector<unsigned char> requestBody(const AccountCreationData& request) override;
    pplx::task<Session> handleResponse(web::http::http_response response) override;
};

} // namespace zel::cloud::sdk
