#pragma once

#include "AccountEndpoints.h"
#include "CatalogueEndpoints.h"
#include "Incoming.h"
#include "StaticFileEndpoint.h"

#include <map>
#include <string>
#include <utility>

namespace zel::devservice {

/// Maps a request below the API version, or to a static file, to its endpoint name and answers it.
class RequestRouter {
public:
    /// Request path ("/static/icons/a.png") to the host file that answers it and its content type.
    using Pictures = std::map<std::string, std::pair<std::string, std::string>>;

    /// `productHintsFile` is the host file served as "/static/phints"; `pictures` are the product
    /// pictures the catalogue's resources name, answered without a token like any web picture.
    RequestRouter(Catalogue& catalogue, TokenStore& tokens, const std::string& productHintsFile,
        const Pictures& pictures = {});

    /// The endpoint name (see Reply.h), or empty when no endpoint matches.
    static std::string endpointOf(const Incoming& request);
    Reply dispatch(const std::string& endpoint, const Incoming& request);

private:
    AccountEndpoints m_account;
    CatalogueEndpoints m_catalogue;
    StaticFileEndpoint m_productHints;
    std::map<std::string, StaticFileEndpoint> m_pictures;
};

} // namespace zel::devservice
