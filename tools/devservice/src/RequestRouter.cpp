/*
 * Works in two steps: a request is given an endpoint name, and the name then selects the object
 * that answers. The name is the link between them, because dispatch cuts off path prefixes without
 * testing them again; it has to be given the name that endpointOf returned for the same request.
 * Static files are matched by the raw path, the other endpoints by the path below the API version.
 */
#include "RequestRouter.h"

#include "ReplyBuilder.h"

namespace zel::devservice {

namespace {

// A text shorter than the prefix compares as unequal, so no length check is needed first.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Both endpointOf and dispatch build names such as "GET /download/updates" from this list, so the
// two stay in step when a type is added.
const char* const downloadTypes[] = {"full-products", "updates", "players"};

} // namespace

RequestRouter::RequestRouter(Catalogue& catalogue, TokenStore& tokens, const std::string& productHintsFile,
    const Pictures& pictures)
    : m_account(catalogue, tokens)
    , m_catalogue(catalogue, tokens)
    , m_productHints(productHintsFile, "application/xml")
{
    for (const auto& [path, file] : pictures)
        m_pictures.emplace(path, StaticFileEndpoint(file.first, file.second));
}

std::string RequestRouter::endpointOf(const Incoming& request)
{
    const std::string& path = request.path;
    // Has to come before the "/static/" test, which this path would match too; it would then be
    // looked up among the pictures.
    if (request.method == "GET" && request.rawPath == "/static/phints")
        return endpoint::productHints;
    if (request.method == "GET" && startsWith(request.rawPath, "/static/"))
        return endpoint::pictures;
    if (request.method == "POST") {
        if (path == "/auth/token")
            return endpoint::logIn;
        if (path == "/auth/refresh_token")
            return endpoint::refreshToken;
        if (path == "/users")
            return endpoint::createAccount;
        // A POST to another path stops here and cannot fall through to the GET routes.
        return std::string();
    }
    if (request.method != "GET")
        return std::string();
    if (path == "/users/me/products")
        return endpoint::ownedProducts;
    if (path == "/resources/")
        return endpoint::allResources;
    if (startsWith(path, "/toggles/"))
        return endpoint::featureToggles;
    if (startsWith(path, "/changelogs/"))
        return endpoint::changelogs;
    // The typed downloads go before the general "/download/" test, which would otherwise claim
    // "/download/updates/x" as a metalink.
    for (const char* type : downloadTypes) {
        if (startsWith(path, std::string("/download/") + type + "/"))
            return std::string("GET /download/") + type;
    }
    if (startsWith(path, "/download/"))
        return endpoint::metalink;
    return std::string();
}

Reply RequestRouter::dispatch(const std::string& name, const Incoming& request)
{
    const std::string& path = request.path;
    if (name == endpoint::productHints)
        return m_productHints.answer(request);
    if (name == endpoint::pictures) {
        const auto found = m_pictures.find(request.rawPath);
        // endpointOf accepts any path below "/static/", so a picture that was not configured is
        // turned down only here.
        if (found == m_pictures.end())
            return replies::error(404, "base-not_found", "The file was not found.", false);
        return found->second.answer(request);
    }
    if (name == endpoint::logIn)
        return m_account.logIn(request);
    if (name == endpoint::refreshToken)
        return m_account.refreshToken(request);
    if (name == endpoint::createAccount)
        return m_account.createAccount(request);
    if (name == endpoint::ownedProducts)
        return m_catalogue.ownedProducts(request);
    if (name == endpoint::allResources)
        return m_catalogue.allResources(request);
    // substr throws when the path is shorter than the prefix; a name from endpointOf rules that
    // out, as the prefix was matched there.
    if (name == endpoint::featureToggles)
        return m_catalogue.featureToggles(request, path.substr(std::string("/toggles/").size()));
    if (name == endpoint::changelogs)
        return m_catalogue.changelog(request, path.substr(std::string("/changelogs/").size()));
    // For "/download/updates/abc" the call receives the type "updates" and the remainder "abc".
    for (const char* type : downloadTypes) {
        const std::string prefix = std::string("/download/") + type + "/";
        if (name == std::string("GET /download/") + type)
            return m_catalogue.downloadMetadata(request, type, path.substr(prefix.size()));
    }
    // Only "/download" is cut off, so the slash stays: "/download/a/b" is passed on as "/a/b".
    if (name == endpoint::metalink)
        return m_catalogue.metalink(request, path.substr(std::string("/download").size()));
    // The empty name of an unmatched request ends here as well.
    return replies::error(404, "base-not_found", "No such endpoint.", false, {}, request.wantsJson);
}

} // namespace zel::devservice
