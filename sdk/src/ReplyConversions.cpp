/*
 * Turns protobuf reply bodies into the SDK's own types. Each conversion parses the body as the
 * message of its endpoint and copies the wanted fields out. UPIDs arrive as text: ownedProducts,
 * featureToggles and changelog turn an unreadable one into an SDK exception, while allResources
 * lets the std::invalid_argument through.
 */
#include "sdk/ReplyConversions.h"

#include "sdk/ApiException.h"
#include "sdk/ReplyParser.h"

#include "velmo/api/auth/proto/url_refresh_token.pb.h"
#include "velmo/api/auth/proto/url_token.pb.h"
#include "velmo/api/changelogs/proto/changelog_list.pb.h"
#include "velmo/api/product/proto/product_list.pb.h"
#include "velmo/api/product/proto/resource_all_list.pb.h"
#include "velmo/api/toggles/proto/get_toggles.pb.h"
#include "velmo/api/users/proto/url_root.pb.h"

#include <stdexcept>

namespace zel::cloud::sdk::replies {

namespace api = zel::cloud::api;

namespace {

// Both tokens go in with one call, so a Session with only one of them is never handed on.
Session sessionWith(const std::string& access, const std::string& refresh)
{
    Session session;
    session.setTokens(access, refresh);
    return session;
}

} // namespace

Session sessionFromLogIn(const Body& body)
{
    const auto reply = parseReply<api::auth::url_token::ServerToClient>(body);
    // Protobuf getters give a default for an absent part, so a token missing from the reply
    // arrives here as an empty string.
    return sessionWith(reply.response_body().access().token(), reply.response_body().refresh().token());
}

Session sessionFromAccountCreation(const Body& body)
{
    const auto reply = parseReply<api::users::url_root::ServerToClient>(body);
    const auto& tokens = reply.response_body().tokens();
    return sessionWith(tokens.access().token(), tokens.refresh().token());
}

Session sessionFromRefresh(const Body& body, const std::string& sentRefreshToken)
{
    const auto reply = parseReply<api::auth::url_refresh_token::ServerToClient>(body);
    // No refresh token is read from this reply; the one that was sent goes into the new Session
    // and stays in use.
    return sessionWith(reply.response_body().access().token(), sentRefreshToken);
}

std::vector<OwnedProduct> ownedProducts(const Body& body)
{
    const auto reply = parseReply<api::product::ServerToClient>(body);
    std::vector<OwnedProduct> products;
    for (const auto& product : reply.response_body().products()) {
        OwnedProduct owned;
        try {
            owned.upid = UPID::fromString(product.upid());
        } catch (const std::invalid_argument&) {
            // Products gathered so far are dropped, so the caller gets the full list or an
            // exception, never a part of it.
            throw Exception(OtherFailureCode, "Invalid UPID received");
        }
        products.push_back(owned);
    }
    return products;
}

AllResources allResources(const Body& body)
{
    const auto reply = parseReply<api::product::resource_all_list::ServerToClient>(body);
    AllResources resources;
    for (const auto& mapping : reply.response_body().mappings()) {
        // The entry is created at first sight and found again later: two mappings for one UPID
        // with 2 and 3 resources end as one list of 5. A mapping without resources still leaves an
        // empty list.
        std::vector<ProductResource>& list = resources[UPID::fromString(mapping.upid())];
        for (const auto& resource : mapping.resources()) {
            ProductResource item;
            item.resourceId = UPID::fromString(resource.resource_id());
            item.key = resource.key();
            item.md5 = resource.md5();
            item.type = resource.type();
            item.value = resource.value();
            list.push_back(std::move(item));
        }
    }
    return resources;
}

FeatureToggles featureToggles(const Body& body, const UPID& requested)
{
    const auto reply = parseReply<api::toggles::ServerToClient>(body);
    UPID received;
    try {
        received = UPID::fromString(reply.response_body().upid());
    } catch (const std::invalid_argument&) {
        // The 1 is the value the reply parser gives to errors aimed at DEV, and nullptr means
        // there are no field errors.
        throw ApiException("toggles-invalid_upid", "invalid upid received", 1, nullptr);
    }
    // Toggles of another UPID must not be taken for those of the requested one, so a readable but
    // different UPID fails as well.
    if (received != requested)
        throw ApiException("toggles-upid-mismatch", "received upid does not match the requested upid", 1, nullptr);
    FeatureToggles toggles;
    // A key that occurs twice keeps its last value.
    for (const auto& toggle : reply.response_body().feature_toggles())
        toggles[toggle.key()] = toggle.value();
    return toggles;
}

Changelog changelog(const Body& body)
{
    const auto reply = parseReply<api::changelog::ServerToClient>(body);
    const auto& received = reply.response_body().changelog();
    Changelog result;
    result.html = received.html();
    // A changelog whose UPID can't be read is refused even though its HTML has already been
    // copied.
    try {
        result.upid = UPID::fromString(received.upid());
    } catch (const std::invalid_argument&) {
        throw ApiException("changelogs-invalid_upid", "invalid UPID received", 1, nullptr);
    }
    return result;
}

} // namespace zel::cloud::sdk::replies
