/*
 * Holds the steps around a request: building its address and client configuration, deciding
 * whether a bearer token may travel over a transport, filling in headers and turning failures into
 * SDK exceptions. checkBearerTransport only returns or throws, so it has to run before the token
 * is sent. setCommonHeaders sets POST and protobuf types; a request that needs others must change
 * them afterwards.
 */
#include "sdk/RequestPipeline.h"

#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"

#include <algorithm>
#include <system_error>

namespace zel::cloud::sdk::pipeline {

using utility::conversions::to_string_t;

web::uri buildRequestUri(const ConnectionSettings& settings, const std::string& path)
{
    web::uri_builder builder;
    builder.set_scheme(to_string_t(settings.scheme));
    builder.set_host(to_string_t(settings.host));
    // A port of 0 or less is left out, so the default of the scheme applies.
    if (settings.port > 0)
        builder.set_port(settings.port);
    builder.set_path(to_string_t(settings.apiVersion));
    // The parts are joined with a single slash: "v1" and "/users/me" become "v1/users/me".
    builder.append_path(to_string_t(path));
    return builder.to_uri();
}

web::http::client::http_client_config makeClientConfig(const ConnectionSettings& settings)
{
    web::http::client::http_client_config config;
    if (!settings.proxyUri.empty())
        config.set_proxy(web::web_proxy(web::uri(to_string_t(settings.proxyUri))));
    // The setting counts microseconds, so 30000000 means 30 seconds.
    config.set_timeout(std::chrono::microseconds(settings.timeout));
    return config;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1" || host == "[::1]")
        return true;
    // A dotted IPv4 address (four decimal parts of 0-255, no leading zeros) in 127.0.0.0/8. A name
    // that merely starts like one ("127.example") may resolve anywhere and is not this computer.
    int parts = 0;
    int first = -1;
    std::size_t at = 0;
    while (at <= host.size()) {
        // After the last dot find gives npos, which min turns into size(), so the last part is
        // tested as well. A closing dot, as in "127.0.0.1.", leaves an empty part and is refused,
        // and so is an empty host.
        const std::size_t end = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, end - at);
        // The length and digit tests come before std::stoi, which therefore sees one to three
        // digits and can't throw.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')
            || part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        if (++parts == 1)
            first = std::stoi(part);
        at = end + 1;
    }
    return parts == 4 && first == 127;
}

void checkBearerTransport(const web::uri& uri)
{
    const std::string scheme = utility::conversions::to_utf8string(uri.scheme());
    if (scheme == "https" || scheme == "wss")
        return;
    const bool plain = scheme == "http" || scheme == "ws";
    if (plain && isLoopbackHost(utility::conversions::to_utf8string(uri.host())))
        return;
    const char* secure = scheme == "ws" ? "wss" : "https";
    throw Exception(OtherFailureCode, "refusing to send credentials over " + scheme + " to a host that is not this computer; use " + secure);
}

void setCommonHeaders(web::http::http_request& request, const ConnectionSettings& settings,
    const std::string& token)
{
    using web::http::header_names;
    request.set_method(web::http::methods::POST);
    auto& headers = request.headers();
    headers[header_names::authorization] = to_string_t("Bearer " + token);
    headers[header_names::content_type] = U("application/x-protobuf");
    headers[header_names::accept] = U("application/x-protobuf");
    headers[header_names::accept_language] = to_string_t(settings.language);
    // An empty agent would replace the header with an empty value, so it is left unset here.
    if (!settings.userAgent.empty())
        headers[header_names::user_agent] = to_string_t(settings.userAgent);
}

// Rethrows the stored failure to sort it by type and never returns. The pointer must not be null,
// since rethrowing a null one is undefined.
void rethrowAsServiceError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception&) {
        // A bare throw keeps the dynamic type, so an HttpStatusCodeException arrives as one, with
        // its status code.
        throw;
    } catch (const pplx::task_canceled&) {
        throw Exception(CancelledCode, cancelledText());
    } catch (const web::http::http_exception& e) {
        // A cancel during a transfer can surface as an HTTP error; it gets the same code and text
        // as a cancelled task. This handler must stay above the one for std::exception, the base
        // of http_exception.
        if (e.error_code() == std::errc::operation_canceled)
            throw Exception(CancelledCode, cancelledText());
        throw Exception(NetworkErrorCode, "network error has occurred");
    } catch (const std::exception& e) {
        throw Exception(OtherFailureCode, e.what());
    } catch (...) {
        throw Exception(OtherFailureCode, "unknown failure");
    }
}

} // namespace zel::cloud::sdk::pipeline
