/*
 * Answers catalogue queries by copying matching records into protobuf or JSON replies. Resources
 * and changelogs need the application token; owned products, toggles, download metadata and
 * metalinks need a user's access token, which requireUser checks. Each method makes its check
 * before any lookup and returns the refusal unchanged. Product identifiers from the URL go through
 * canonicalUpid, so different spellings of one UPID find the same record.
 */
#include "CatalogueEndpoints.h"

#include "ApplicationCheck.h"
#include "ReplyBuilder.h"

#include "commons/UPID.h"

#include "velmo/api/changelogs/proto/changelog_list.pb.h"
#include "velmo/api/download/proto/full_product.pb.h"
#include "velmo/api/product/proto/product_list.pb.h"
#include "velmo/api/toggles/proto/get_toggles.pb.h"

#include <stdexcept>

namespace zel::devservice {

namespace api = zel::cloud::api;

namespace {

/// The canonical text of a UPID, or empty when the text is none.
std::string canonicalUpid(const std::string& text)
{
    // Turns the exception for malformed text into an empty string, so callers can answer 404
    // instead of failing the request.
    try {
        return zel::commons::UPID::fromString(text).toString();
    } catch (const std::invalid_argument&) {
        return std::string();
    }
}

Reply notFound(const std::string& what, bool asJson = false)
{
    return replies::error(404, "base-not_found", what + " was not found.", false, {}, asJson);
}

} // namespace

CatalogueEndpoints::CatalogueEndpoints(Catalogue& catalogue, TokenStore& tokens)
    : m_catalogue(catalogue)
    , m_tokens(tokens)
{
}

// On nullopt the token was valid and username can be used; otherwise the caller must return the
// reply. An expired token gets an error code of its own, apart from the one for an unknown token.
std::optional<Reply> CatalogueEndpoints::requireUser(const Incoming& request, std::string& username)
{
    switch (m_tokens.use(request.bearer, username)) {
    case TokenStore::Check::Valid:
        return std::nullopt;
    case TokenStore::Check::Expired:
        return replies::error(401, "base-token_expired_error", "The access token has expired.", false, {},
            request.wantsJson);
    case TokenStore::Check::Unknown:
        break;
    }
    return replies::error(401, "base-unauthorized", "A valid access token is needed.", false, {}, request.wantsJson);
}

Reply CatalogueEndpoints::ownedProducts(const Incoming& request)
{
    std::string username;
    if (auto refused = requireUser(request, username))
        return *refused;
    api::product::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    auto* body = reply.mutable_response_body();
    // A valid token whose user is not in the catalogue gets an empty product list, not an error.
    if (const auto user = m_catalogue.findUser(username)) {
        for (const std::string& upid : user->ownedProducts)
            body->add_products()->set_upid(upid);
    }
    return replies::message(reply);
}

Reply CatalogueEndpoints::allResources(const Incoming& request)
{
    if (auto refused = requireApplication(m_catalogue, request))
        return *refused;
    api::product::resource_all_list::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    for (const auto& mapping : m_catalogue.resources)
        *reply.mutable_response_body()->add_mappings() = mapping;
    return replies::message(reply);
}

Reply CatalogueEndpoints::featureToggles(const Incoming& request, const std::string& upidText)
{
    std::string username;
    if (auto refused = requireUser(request, username))
        return *refused;
    // The map is keyed by the text in the data file, which load() does not convert, so toggles and
    // changelogs are found only when that file spells the UPID in canonical form.
    const auto found = m_catalogue.toggles.find(canonicalUpid(upidText));
    if (found == m_catalogue.toggles.end())
        return notFound("The product");
    api::toggles::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    reply.mutable_response_body()->set_upid(found->first);
    for (const auto& [key, value] : found->second) {
        auto* toggle = reply.mutable_response_body()->add_feature_toggles();
        toggle->set_key(key);
        toggle->set_value(value);
    }
    return replies::message(reply);
}

Reply CatalogueEndpoints::changelog(const Incoming& request, const std::string& rest)
{
    if (auto refused = requireApplication(m_catalogue, request))
        return *refused;
    // Keeps the part before the first slash: "X/1.0/2.0" gives "X". Without a slash find() returns
    // npos and the whole text is used. The versions play no part in the lookup.
    const std::string upid = canonicalUpid(rest.substr(0, rest.find('/')));
    const auto found = m_catalogue.changelogs.find(upid);
    if (upid.empty() || found == m_catalogue.changelogs.end())
        return notFound("The changelog");
    api::changelog::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    auto* entry = reply.mutable_response_body()->mutable_changelog();
    entry->set_upid(found->first);
    entry->set_html(found->second);
    return replies::message(reply);
}

Reply CatalogueEndpoints::downloadMetadata(const Incoming& request, const std::string& type,
    const std::string& upidText)
{
    std::string username;
    if (auto refused = requireUser(request, username))
        return *refused;
    const std::string upid = canonicalUpid(upidText);
    // The three download replies share one wire form, so one message type serves them all.
    api::download::full_product::ServerToClient reply;
    replies::fillHead(reply.mutable_response_head());
    bool known = false;
    for (const auto& artifact : m_catalogue.artifacts[type]) {
        // Both sides are converted here, so an artifact's UPID may be spelled in any accepted
        // form. More than one artifact can match, and all matches are added.
        if (canonicalUpid(artifact.upid()) == upid) {
            *reply.mutable_response_body()->add_artifacts() = artifact;
            known = true;
        }
    }
    // The check for an empty UPID is needed because a malformed request and a malformed artifact
    // both convert to empty text and would count as a match above.
    if (upid.empty() || !known)
        return notFound("The product", request.wantsJson);
    // The same message is sent as JSON or as binary protobuf, as the Accept header asks.
    return request.wantsJson ? replies::json(reply) : replies::message(reply);
}

Reply CatalogueEndpoints::metalink(const Incoming& request, const std::string& pathRest)
{
    std::string username;
    if (auto refused = requireUser(request, username))
        return *refused;
    // The document is a copy taken under the catalogue's lock, so a later setMetalink does not
    // affect this reply.
    const std::optional<std::string> document = m_catalogue.metalink(pathRest);
    if (!document)
        return notFound("The download");
    Reply reply;
    reply.body.assign(document->begin(), document->end());
    reply.contentType = "application/metalink4+xml";
    return reply;
}

} // namespace zel::devservice
