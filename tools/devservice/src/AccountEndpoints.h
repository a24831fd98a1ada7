/*
 * The endpoints keep references to a catalogue and a token store that they do not own, so both
 * must outlive the object and are shared with their other users.
 */
#pragma once

#include "Incoming.h"
#include "devservice/Catalogue.h"
#include "devservice/Reply.h"
#include "devservice/TokenStore.h"

namespace zel::devservice {

/// Sign-in, token refresh and account creation.
class AccountEndpoints {
public:
    AccountEndpoints(Catalogue& catalogue, TokenStore& tokens);

    Reply logIn(const Incoming& request);
    Reply refreshToken(const Incoming& request);
    Reply createAccount(const Incoming& request);

private:
    Catalogue& m_catalogue;
    TokenStore& m_tokens;
};

} // namespace zel::devservice
