#pragma once

#include "AccountEndpoints.h"
#include "CatalogueEndpoints.h"
#include "Incoming.h"

namespace zel::devservice {

/// Maps a request below the API version to its endpoint name and answers it.
class RequestRouter
{
public:
    RequestRouter(Catalogue& catalogue, TokenStore& tokens);

    /// The endpoint name (see Reply.h), or empty when no endpoint matches.
    static std::string endpointOf(const Incoming& request);
    Reply dispatch(const std::string& endpoint, const Incoming& request);

private:
    AccountEndpoints m_account;
    CatalogueEndpoints m_catalogue;
};

} // namespace zel::devservice
