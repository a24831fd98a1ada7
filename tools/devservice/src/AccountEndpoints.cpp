/*
 * Answers sign-in, token refresh and account creation from the shared catalogue and token store.
 * logIn and createAccount first pass requireApplication, then parse a protobuf body and end by
 * issuing an access and refresh token pair; refreshToken skips that check because its bearer is
 * the refresh token itself. A refused request returns early with an error reply, so tokens are
 * issued only after the checks have passed.
 */
#include "AccountEndpoints.h"

#include "ApplicationCheck.h"
#include "ReplyBuilder.h"

#include "velmo/api/auth/proto/url_refresh_token.pb.h"
#include "velmo/api/auth/proto/url_token.pb.h"
#include "velmo/api/users/proto/url_root.pb.h"

#include <atomic>

namespace zel::devservice {

namespace api = zel::cloud::api;

AccountEndpoints::AccountEndpoints(Catalogue& catalogue, TokenStore& tokens)
    : m_catalogue(catalogue)
    , m_tokens(tokens)
{
}

Reply AccountEndpoints::logIn(const Incoming& request)
{
    if (auto refused = requireApplication(m_catalogue, request))
        return *refused;
    api::auth::url_token::ClientToServer credentials;
    // The body is binary protobuf; bytes that do not parse get a 400 before any user is looked up.
    if (!credentials.ParseFromArray(request.body.data(), static_cast<int>(request.body.size())))
        return replies::error(400, "base-invalid_request", "The request body is not a sign-in request.", false);
    const auto user = m_catalogue.findUser(credentials.username());
    // An unknown name and a wrong password share one reply, so the client cannot tell which of the
    // two it was.
    if (!user || !user->acceptsPassword(credentials.password()))
        return replies::error(401, "auth-invalid_credentials", "The user name or the password is wrong.", true);

    const TokenStore::Pair pair = m_tokens.issue(user->username);
    api::auth::url_token::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    reply.mutable_response_body()->mutable_access()->set_token(pair.access);
    reply.mutable_response_body()->mutable_refresh()->set_token(pair.refresh);
    return replies::message(reply);
}

Reply AccountEndpoints::refreshToken(const Incoming& request)
{
    const auto access = m_tokens.refresh(request.bearer);
    if (!access)
        return replies::error(401, "auth-invalid_refresh_token", "The refresh token is not valid.", false);
    api::auth::url_refresh_token::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    // Only a new access token goes back; the client keeps using the refresh token it sent.
    reply.mutable_response_body()->mutable_access()->set_token(*access);
    return replies::message(reply);
}

Reply AccountEndpoints::createAccount(const Incoming& request)
{
    if (auto refused = requireApplication(m_catalogue, request))
        return *refused;
    api::users::url_root::ClientToServer form;
    if (!form.ParseFromArray(request.body.data(), static_cast<int>(request.body.size())))
        return replies::error(400, "base-invalid_request", "The request body is not an account request.", false);

    // Errors are gathered instead of returned one by one, so a form can mark several fields at
    // once: "ann" typed twice with a 5-character password reported twice gives entries for email
    // and password.
    std::vector<std::pair<std::string, std::string>> fieldErrors;
    if (form.email().find('@') == std::string::npos)
        fieldErrors.emplace_back("email", "users-invalid_email");
    else if (m_catalogue.findUser(form.email()))
        fieldErrors.emplace_back("email", "users-email_taken");
    if (form.email_repeat() != form.email())
        fieldErrors.emplace_back("email_repeat", "users-email_mismatch");
    // size() counts bytes, so a password of four two-byte UTF-8 letters reaches the limit of 8.
    if (form.password().size() < 8)
        fieldErrors.emplace_back("password", "users-password_too_short");
    if (form.password_repeat() != form.password())
        fieldErrors.emplace_back("password_repeat", "users-password_mismatch");
    if (!fieldErrors.empty())
        return replies::error(400, "users-invalid_input", "Please correct the marked fields.", true, fieldErrors);

    // An identifier that kept accounts of earlier runs may already have is skipped.
    static std::atomic<int> nextUserId{1000};
    Catalogue::User user{form.email(), form.password(), {}, {}};
    for (bool added = false; !added;) {
        // The counter is raised before use, so the first candidate is "user-1001"; if that one is
        // taken, the next pass tries "user-1002".
        user.userId = "user-" + std::to_string(++nextUserId);
        added = m_catalogue.addUser(user);
        // addUser refuses a duplicate name and a duplicate identifier alike. Finding the name
        // means that another request took it since the check above, which ends the loop; otherwise
        // only the identifier clashed.
        if (!added && m_catalogue.findUser(user.username))
            return replies::error(400, "users-invalid_input", "Please correct the marked fields.", true,
                {{"email", "users-email_taken"}});
    }

    const TokenStore::Pair pair = m_tokens.issue(user.username);
    api::users::url_root::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    reply.mutable_response_body()->set_user_id(user.userId);
    reply.mutable_response_body()->mutable_tokens()->mutable_access()->set_token(pair.access);
    reply.mutable_response_body()->mutable_tokens()->mutable_refresh()->set_token(pair.refresh);
    return replies::message(reply);
}

} // namespace zel::devservice
