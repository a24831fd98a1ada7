#pragma once

#include "transfers/Socket2.h"
#include "transfers/Url.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ZEL::PX3 {

// An HTTP/1.1 client for downloads: GET with an optional `Range` from a byte and `If-Range`,
// bodies of a `Content-Length`, chunked or up to the end of the connection, handed to a sink in
// chunks. Follows at most 10 redirects and never from https to http. Through a proxy it tunnels
// https with CONNECT and sends http in absolute form. Credentials: the proxy's (from
// "user:password@host") go to the proxy only; the URL's go only over TLS or to a loopback host,
// and never after a redirect to another host. One request per connection; blocking; one owner.
class HTTPClient2 {
public:
    struct Settings {
        std::string proxyHost; // may start with "user:password@"; empty: no proxy
        int proxyPort = 0;
        std::string userAgent;
        std::string extraCaFile; // PEM file (platform path) trusted beside the system store
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
    };
    struct Request {
        std::string url;
        std::optional<std::uint64_t> rangeFrom;
        std::string ifRange;
    };
    struct Response {
        int status = 0;
        std::map<std::string, std::string> headers; // names in lower case
        Url url; // where the answer came from, after redirects
        std::optional<std::uint64_t> contentLength;
        int redirects = 0;
        std::string header(const std::string& lowerName) const;
    };
    // Both answer 0 to go on or a transfer code, which ends the request and is returned by get().
    using HeadCheck = std::function<int(const Response&)>;
    using BodySink = std::function<int(const char* data, std::size_t size)>;

    static constexpr std::size_t maxHead = 64 * 1024;
    static constexpr int maxRedirects = 10;

    explicit HTTPClient2(Settings settings);

    // 0 after a 2xx answer's body went to the sink; otherwise a transfer code (106 for another
    // status, kept in `response.status`).
    int get(const Request& request, Response& response, const HeadCheck& onHead, const BodySink& sink);

private:
    int exchange(const Url& url, const Url* credentials, const Request& request, Response& response);
    int openTo(const Url& url);
    int readHead(Response& response);
    int readBody(const Response& response, const BodySink& sink);
    int fill();

    Settings m_settings;
    std::optional<Url> m_proxy;
    Socket2 m_socket;
    std::string m_buffer;
};

} // namespace ZEL::PX3
