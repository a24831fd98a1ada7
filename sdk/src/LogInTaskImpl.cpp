/*
 * Logs in with a username and password: the pair goes to /auth/token as a protobuf message, and
 * the reply becomes a Session with an access and a refresh token.
 */
#include "sdk/LogInTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"
#include "sdk/SerializeMessage.h"

#include "velmo/api/auth/proto/url_token.pb.h"

namespace zel::cloud::sdk {

LogInTaskImpl::LogInTaskImpl(const ConnectionSettings& settings, std::string token)
    : SDKTaskHttp(settings, std::move(token), "/auth/token")
{
}

std::vector<unsigned char> LogInTaskImpl::requestBody(const LogInData& request)
{
    zel::cloud::api::auth::url_token::ClientToServer message;
    message.set_username(request.username);
    message.set_password(request.password);
    return serializeMessage(message);
}

pplx::task<Session> LogInTaskImpl::handleResponse(web::http::http_response response)
{
    // parseErrorBody throws on every path, so an error body can't yield a Session.
    return convertBody(response, replies::sessionFromLogIn, parseErrorBody);
}

} // namespace zel::cloud::sdk
