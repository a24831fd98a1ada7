/*
 * Registers a user: the inherited chain encodes the form data as one protobuf message, sends it to
 * "/users" and turns a 200 reply into a Session built from the body.
 */
#include "sdk/AccountCreationTaskImpl.h"

#include "sdk/ReplyConversions.h"
#include "sdk/ReplyParser.h"
#include "sdk/SerializeMessage.h"

#include "velmo/api/users/proto/url_root.pb.h"

namespace zel::cloud::sdk {

AccountCreationTaskImpl::AccountCreationTaskImpl(const ConnectionSettings& settings, std::string token)
    : SDKTaskHttp(settings, std::move(token), "/users")
{
}

std::vector<unsigned char> AccountCreationTaskImpl::requestBody(const AccountCreationData& request)
{
    zel::cloud::api::users::url_root::ClientToServer message;
    message.set_email(request.email);
    // The repeated entries go out as given; nothing here compares them with the first ones, so a
    // mismatch is not noticed before sending.
    message.set_email_repeat(request.email_repeat);
    message.set_password(request.password);
    message.set_password_repeat(request.password_repeat);
    message.set_first_name(request.first_name);
    message.set_last_name(request.last_name);
    message.set_country(request.country);
    message.set_language(request.language);
    return serializeMessage(message);
}

pplx::task<Session> AccountCreationTaskImpl::handleResponse(web::http::http_response response)
{
    return convertBody(response, replies::sessionFromAccountCreation, parseErrorBody);
}

} // namespace zel::cloud::sdk
