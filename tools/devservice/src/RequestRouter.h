#pragma once

#include "AccountEndpoints.h"
#include "CatalogueEndpoints.h"
#include "Incoming.h"
#include "StaticFileEndpoint.h"

namespace zel::devservice {

/// Maps a request below the API version, or to a static file, to its endpoint name and answers it.
class RequestRouter
{
public:
    /// `productHintsFile` is the host file served as "/static/phints".
    RequestRouter(Catalogue& catalogue, TokenStore& tokens, const std::string& productHintsFile);

    /// The endpoint name (see Reply.h), or empty when no endpoint matches.
    static std::string endpointOf(const Incoming& request);
    Reply dispatch(const std::string& endpoint, const Incoming& request);

private:
    AccountEndpoints m_account;
    CatalogueEndpoints m_catalogue;
    StaticFileEndpoint m_productHints;
};

} // namespace zel::devservice
