#pragma once

#include "sdk/ConnectionSettings.h"
#include "sdk/Session.h"

#include <cpprest/http_client.h>

#include <exception>
#include <string>

/// Helpers of the request chain that do not depend on a task's types.
namespace zel::cloud::sdk::pipeline {

/// scheme://host:port/<apiVersion><path>; nothing is percent-encoded.
web::uri buildRequestUri(const ConnectionSettings& settings, const std::string& path);

/// Proxy and time-out from the settings; everything else, certificate checks included, stays
/// the library's default.
web::http::client::http_client_config makeClientConfig(const ConnectionSettings& settings);

/// True for "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

/// A bearer token goes only over https, or over http to a loopback host; anything else throws
/// Exception code 1 before a byte is sent.
void checkBearerTransport(const web::uri& uri);

/// The common headers: method POST, bearer, protobuf content type and accept, language, agent.
void setCommonHeaders(web::http::http_request& request, const ConnectionSettings& settings,
                      const std::string& token);

/// Turns a failure that ended an attempt into the service client's exceptions: a cancellation
/// becomes code 10, a transport failure code 4, any other foreign exception code 1; the
/// client's own exceptions pass unchanged.
[[noreturn]] void rethrowAsServiceError(std::exception_ptr failure);

/// Starts a token refresh with the given settings and refresh token; the task yields the new
/// session. Defined beside the refresh task.
pplx::task<Session> startTokenRefresh(const ConnectionSettings& settings, const std::string& refreshToken);

} // namespace zel::cloud::sdk::pipeline
