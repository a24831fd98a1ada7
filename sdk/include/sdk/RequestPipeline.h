#pragma once

#include "sdk/ConnectionSettings.h"
#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"
#include "sdk/Session.h"

#include <cpprest/http_client.h>

#include <exception>
#include <string>
#include <type_traits>

/// Helpers of the request chain that do not depend on a task's types.
namespace zel::cloud::sdk::pipeline {

/// scheme://host:port/<apiVersion><path>; nothing is percent-encoded.
web::uri buildRequestUri(const ConnectionSettings& settings, const std::string& path);

/// Proxy and time-out from the settings; everything else, certificate checks included, stays
/// the library's default.
web::http::client::http_client_config makeClientConfig(const ConnectionSettings& settings);

/// True for "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

/// A bearer token goes only over https or wss, or over http or ws to a loopback host; anything
/// else throws Exception code 1 before a byte is sent.
void checkBearerTransport(const web::uri& uri);

/// The common headers: method POST, bearer, protobuf content type and accept, language, agent.
void setCommonHeaders(web::http::http_request& request, const ConnectionSettings& settings,
    const std::string& token);

/// Turns a failure that ended an attempt into the service client's exceptions: a cancellation
/// becomes code 10, a transport failure code 4, any other foreign exception code 1; the
/// client's own exceptions pass unchanged.
[[noreturn]] void rethrowAsServiceError(std::exception_ptr failure);

/// The same wait, ended early by the request's cancellation with code 10. The waited-for work
/// itself goes on: a token refresh that other requests share must still finish.
template <typename T>
pplx::task<T> endOnCancel(pplx::task<T> wait, pplx::cancellation_token cancelToken)
{
    if (!cancelToken.is_cancelable())
        return wait;
    pplx::task_completion_event<T> ended;
    auto registration = cancelToken.register_callback([ended] {
        ended.set_exception(std::make_exception_ptr(Exception(CancelledCode, cancelledText())));
    });
    wait.then([ended, cancelToken, registration](pplx::task<T> finished) {
        try {
            if constexpr (std::is_void_v<T>) {
                finished.get();
                ended.set();
            } else {
                ended.set(finished.get());
            }
        } catch (...) {
            ended.set_exception(std::current_exception());
        }
        cancelToken.deregister_callback(registration);
    });
    return pplx::create_task(ended);
}

/// Starts a token refresh with the given settings and refresh token; the task yields the new
/// session. Defined beside the refresh task.
pplx::task<Session> startTokenRefresh(const ConnectionSettings& settings, const std::string& refreshToken);

} // namespace zel::cloud::sdk::pipeline
