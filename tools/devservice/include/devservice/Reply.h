#pragma once

#include <map>
#include <string>
#include <vector>

namespace zel::devservice {

/// One HTTP reply of the development service.
struct Reply {
    int status = 200;
    std::vector<unsigned char> body;
    std::string contentType = "application/x-protobuf";
    /// Further response headers.
    std::map<std::string, std::string> headers;
    /// When set, the body is this host file, streamed from disk in place of `body`.
    std::string bodyFile;
};

/// What the service saw of one request (header names in lower case).
struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    std::size_t bodySize = 0;
};

/// The endpoint names under which calls are counted, recorded, delayed and answered by canned
/// replies.
namespace endpoint {
inline const char* const logIn = "POST /auth/token";
inline const char* const refreshToken = "POST /auth/refresh_token";
inline const char* const createAccount = "POST /users";
inline const char* const ownedProducts = "GET /users/me/products";
inline const char* const allResources = "GET /resources/";
inline const char* const featureToggles = "GET /toggles/";
inline const char* const changelogs = "GET /changelogs/";
inline const char* const fullProducts = "GET /download/full-products";
inline const char* const updates = "GET /download/updates";
inline const char* const players = "GET /download/players";
inline const char* const metalink = "GET /download";
/// Outside the API version: the static product-hints file.
inline const char* const productHints = "GET /static/phints";
/// Outside the API version: the product pictures that the catalogue's resources name.
inline const char* const pictures = "GET /static/";
/// The websocket handshake of the realtime-notification channel.
inline const char* const notifications = "GET /notifications";
} // namespace endpoint

} // namespace zel::devservice
