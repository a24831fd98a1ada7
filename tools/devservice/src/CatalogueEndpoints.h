#pragma once

#include "Incoming.h"
#include "devservice/Catalogue.h"
#include "devservice/Reply.h"
#include "devservice/TokenStore.h"

#include <optional>

namespace zel::devservice {

/// Owned products, resources, toggles, changelogs, download metadata and metalink documents.
class CatalogueEndpoints {
public:
    CatalogueEndpoints(Catalogue& catalogue, TokenStore& tokens);

    Reply ownedProducts(const Incoming& request);
    Reply allResources(const Incoming& request);
    Reply featureToggles(const Incoming& request, const std::string& upidText);
    /// `rest` is what follows "/changelogs/": a UPID, optionally "/from/to".
    Reply changelog(const Incoming& request, const std::string& rest);
    Reply downloadMetadata(const Incoming& request, const std::string& type, const std::string& upidText);
    Reply metalink(const Incoming& request, const std::string& pathRest);

private:
    /// An error reply unless the bearer is a valid access token; fills in the user.
    std::optional<Reply> requireUser(const Incoming& request, std::string& username);

    Catalogue& m_catalogue;
    TokenStore& m_tokens;
};

} // namespace zel::devservice
