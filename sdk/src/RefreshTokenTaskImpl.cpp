/*
 * Trades a refresh token for a new access token. The refresh token travels as the token of the
 * request itself, so the body is empty; startTokenRefresh starts the task and returns its result.
 */
#include "sdk/RefreshTokenTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"

namespace zel::cloud::sdk {

RefreshTokenTaskImpl::RefreshTokenTaskImpl(const ConnectionSettings& settings, std::string refreshToken)
    : SDKTaskHttp(settings, std::move(refreshToken), "/auth/refresh_token")
{
}

std::vector<unsigned char> RefreshTokenTaskImpl::requestBody(const RefreshTokenData&)
{
    return {};
}

pplx::task<Session> RefreshTokenTaskImpl::handleResponse(web::http::http_response response)
{
    // The lambda shares ownership of the task so that token is still there when the reply is
    // converted. This needs a task already held by a shared_ptr, as startTokenRefresh makes it;
    // otherwise lock() gives null.
    std::weak_ptr<SDKTaskHttp> weakSelf = weak_from_this();
    auto self = std::static_pointer_cast<RefreshTokenTaskImpl>(weakSelf.lock());
    return convertBody(
        response, [self](const replies::Body& body) { return replies::sessionFromRefresh(body, self->token); },
        parseErrorBody);
}

namespace pipeline {

pplx::task<Session> startTokenRefresh(const ConnectionSettings& settings, const std::string& refreshToken)
{
    auto task = std::make_shared<RefreshTokenTaskImpl>(settings, refreshToken);
    task->start(RefreshTokenData{});
    return task->resultTask;
}

} // namespace pipeline

} // namespace zel::cloud::sdk
