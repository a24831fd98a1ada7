/*
 * Performs a single HTTP/1.x GET over a blocking socket, directly or through a proxy, and streams
 * the body to a caller's sink. get drives the redirect loop; each hop runs exchange, which
 * connects through openTo, adds TLS, sends the request and parses the answer with readHead. All
 * reads append to m_buffer through fill, and whatever follows a head stays there for readBody, so
 * the head must be read first. Each hop uses a fresh connection. Zero means success and other
 * results are error codes, either from ConnectionBase or from the caller's callbacks.
 */
#include "transfers/HTTPClient2.h"

#include "transfers/ConnectionBase.h"

#include <oslayer/AsciiText.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace ZEL::PX3 {

namespace {

std::string basic(const std::string& user, const std::string& password)
{
    const std::string plain = user + ":" + password;
    // Base64 makes 4 characters of each started group of 3 bytes, and EVP_EncodeBlock adds a
    // terminating zero. For "a:b" that is 4 * ((3 + 2) / 3) + 1 = 5 bytes, cut back to the
    // returned length 4 below.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return "Basic " + encoded;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

constexpr std::size_t readBlock = 256 * 1024;

} // namespace

// Keys are stored in lower case by readHead, so the name has to be passed in lower case. A missing
// header and an empty one both give an empty string.
std::string HTTPClient2::Response::header(const std::string& lowerName) const
{
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

HTTPClient2::HTTPClient2(Settings settings)
    : m_settings(std::move(settings))
    , m_socket(m_settings.timeout)
{
    // An empty host or a port of zero or less means direct connections. Otherwise the proxy is
    // kept as a parsed URL, so that its host, port and credentials can be used like those of any
    // other address.
    if (!m_settings.proxyHost.empty() && m_settings.proxyPort > 0)
        m_proxy = Url::parse("http://" + m_settings.proxyHost + ":" + std::to_string(m_settings.proxyPort) + "/");
}

// Follows redirects until a final answer. The body is read only for a 2xx status that onHead, if
// set, accepts by returning 0; a non-zero result from onHead or the sink ends the transfer and is
// returned unchanged.
int HTTPClient2::get(const Request& request, Response& response, const HeadCheck& onHead, const BodySink& sink)
{
    response = Response{};
    std::optional<Url> url = Url::parse(request.url);
    if (!url)
        return ConnectionBase::InvalidJob;
    const Url first = *url;
    // The address's own credentials count only where nobody on the way can read them, and only
    // for the host they were given for.
    const bool credentialsAllowed = first.hasCredentials && (first.scheme == "https" || first.isLoopback());
    for (int redirects = 0;; ++redirects) {
        // Compared with the first address, not the previous hop, so a chain that leaves the
        // original host and returns to it gets the credentials again, but no other host, port or
        // scheme does.
        const bool sameHost = url->host == first.host && url->port == first.port && url->scheme == first.scheme;
        const int code = exchange(*url, credentialsAllowed && sameHost ? &first : nullptr, request, response);
        response.url = *url;
        response.redirects = redirects;
        if (code != 0) {
            m_socket.close();
            return code;
        }
        if (isRedirect(response.status) && !response.header("location").empty()) {
            m_socket.close();
            // Tested before following, so at most maxRedirects redirects are followed, which makes
            // maxRedirects + 1 requests.
            if (redirects == maxRedirects)
                return ConnectionBase::TooManyRedirects;
            // The Location value may be relative, so it is resolved against the address of the
            // current hop.
            const std::optional<Url> next = url->resolve(response.header("location"));
            if (!next)
                return ConnectionBase::ServerError;
            // A transfer begun over TLS must not continue in plain text. The opposite step, from
            // http to https, is allowed.
            if (url->scheme == "https" && next->scheme == "http")
                return ConnectionBase::InsecureRedirect;
            url = next;
            continue;
        }
        int result = 0;
        if (response.status == 401 || response.status == 407)
            result = ConnectionBase::AuthenticationFailed;
        else if (response.status < 200 || response.status > 299)
            result = ConnectionBase::ServerError;
        else if (onHead)
            result = onHead(response);
        if (result == 0)
            result = readBody(response, sink);
        m_socket.close();
        return result;
    }
}

// Leaves the socket connected so that the next bytes written reach the server, or the proxy itself
// for plain http. For https through a proxy it first asks for a CONNECT tunnel, inside which
// exchange then starts TLS.
int HTTPClient2::openTo(const Url& url)
{
    // Bytes left from the previous hop's connection would otherwise be parsed as the start of this
    // answer.
    m_buffer.clear();
    if (!m_proxy)
        return m_socket.connect(url.host, url.port);
    int code = m_socket.connect(m_proxy->host, m_proxy->port);
    if (code != 0 || url.scheme != "https")
        return code;
    std::string connect = "CONNECT " + url.authority() + " HTTP/1.1\r\nHost: " + url.authority() + "\r\n";
    if (m_proxy->hasCredentials)
        connect += "Proxy-Authorization: " + basic(m_proxy->user, m_proxy->password) + "\r\n";
    connect += "\r\n";
    if ((code = m_socket.write(connect)) != 0)
        return code;
    Response tunnel;
    // A malformed answer at this point comes from the proxy, so ServerError is reported as
    // ProxyRefused; timeouts and lost connections keep their own codes.
    if ((code = readHead(tunnel)) != 0)
        return code == ConnectionBase::ServerError ? ConnectionBase::ProxyRefused : code;
    if (tunnel.status == 407)
        return ConnectionBase::AuthenticationFailed;
    if (tunnel.status < 200 || tunnel.status > 299)
        return ConnectionBase::ProxyRefused;
    // Bytes after the proxy's answer would come from the proxy, not the server: refuse them.
    if (!m_buffer.empty())
        return ConnectionBase::ProxyRefused;
    return 0;
}

int HTTPClient2::exchange(const Url& url, const Url* credentials, const Request& request, Response& response)
{
    int code = openTo(url);
    if (code != 0)
        return code;
    if (url.scheme == "https" && (code = m_socket.startTls(url.host, m_settings.extraCaFile)) != 0)
        return code;
    // A proxy needs the full address in the request line for plain http. Within a CONNECT tunnel
    // the server is addressed directly and gets only the target.
    const bool absolute = m_proxy && url.scheme == "http";
    std::ostringstream head;
    head << "GET " << (absolute ? url.text() : url.target) << " HTTP/1.1\r\n";
    // The port is left out when it is the scheme's default: port 443 on https gives the bare host,
    // port 8443 gives the full authority.
    head << "Host: " << ((url.port == 80 && url.scheme == "http") || (url.port == 443 && url.scheme == "https") ? url.host : url.authority()) << "\r\n";
    if (!m_settings.userAgent.empty())
        head << "User-Agent: " << m_settings.userAgent << "\r\n";
    // Identity encoding is requested because readBody decodes only chunking, so compressed data
    // would reach the sink as it is. "Connection: close" fits the one request per connection and
    // lets a body without a length end with the connection.
    head << "Accept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    if (request.rangeFrom) {
        head << "Range: bytes=" << *request.rangeFrom << "-\r\n";
        // If-Range makes the server send the whole file with status 200 if it has changed, so the
        // caller should look at the status before appending to old bytes.
        if (!request.ifRange.empty())
            head << "If-Range: " << request.ifRange << "\r\n";
    }
    if (credentials)
        head << "Authorization: " << basic(credentials->user, credentials->password) << "\r\n";
    // Only for plain http: for https the proxy's credentials were already sent with CONNECT, and
    // here they would reach the server.
    if (absolute && m_proxy->hasCredentials)
        head << "Proxy-Authorization: " << basic(m_proxy->user, m_proxy->password) << "\r\n";
    head << "\r\n";
    if ((code = m_socket.write(head.str())) != 0)
        return code;
    return readHead(response);
}

// Appends up to one block to m_buffer. Returns 0 when bytes arrived, -1 when the peer ended the
// connection, or the socket's error code; each caller decides whether the end is an error.
int HTTPClient2::fill()
{
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + readBlock);
    std::size_t got = 0;
    const int code = m_socket.read(m_buffer.data() + had, readBlock, got);
    m_buffer.resize(had + got);
    if (code != 0)
        return code;
    return got == 0 ? -1 : 0;
}

// Reads up to the blank line and takes just the head out of m_buffer. Used for the proxy's CONNECT
// answer as well as the server's.
int HTTPClient2::readHead(Response& response)
{
    std::size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        if (m_buffer.size() > maxHead)
            return ConnectionBase::ServerError;
        const int code = fill();
        if (code != 0)
            return code < 0 ? ConnectionBase::ConnectionLost : code;
    }
    // One fill can add far more than the remaining allowance, so the limit is checked again on the
    // real length of the head, including its 4 closing bytes.
    if (end + 4 > maxHead)
        return ConnectionBase::ServerError;
    std::istringstream lines(m_buffer.substr(0, end));
    m_buffer.erase(0, end + 4);
    std::string line;
    std::getline(lines, line);
    std::istringstream status(line);
    std::string version;
    status >> version >> response.status;
    if (version.rfind("HTTP/1.", 0) != 0 || response.status < 100 || response.status > 599)
        return ConnectionBase::ServerError;
    response.headers.clear();
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // A repeated header replaces the earlier one. Lower-case keys let header() find names
        // however the server spells them.
        response.headers[zel::os::asciiLower(zel::os::asciiTrim(line.substr(0, colon)))] = zel::os::asciiTrim(line.substr(colon + 1));
    }
    response.contentLength.reset();
    const std::string length = response.header("content-length");
    if (!length.empty()) {
        // At most 19 digits, since 9999999999999999999 still fits 64 bits; stoull can then neither
        // overflow nor throw.
        if (length.size() > 19 || !std::all_of(length.begin(), length.end(), ::isdigit))
            return ConnectionBase::ServerError;
        response.contentLength = std::stoull(length);
    }
    return 0;
}

// Picks the framing in order: chunked, then Content-Length, then until the connection closes.
// Chunked comes first because a length sent along with it doesn't describe the framed bytes.
int HTTPClient2::readBody(const Response& response, const BodySink& sink)
{
    // Hands over the front of the buffer and removes it whatever the sink returns. Without a sink
    // the bytes are read and dropped.
    auto deliver = [&](std::size_t count) {
        const int code = sink ? sink(m_buffer.data(), count) : 0;
        m_buffer.erase(0, count);
        return code;
    };
    // A chunk and a body of known length alike: exactly that many bytes, or 104 when the
    // connection ends first.
    auto deliverExactly = [&](std::uint64_t left) {
        while (left > 0) {
            if (m_buffer.empty())
                if (const int code = fill())
                    return code < 0 ? ConnectionBase::ConnectionLost : code;
            // Takes no more than is still due, so that bytes behind a chunk, such as its line end
            // and the next size line, stay in the buffer.
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_buffer.size()));
            if (const int code = deliver(count))
                return code;
            left -= count;
        }
        return 0;
    };
    if (zel::os::asciiLower(response.header("transfer-encoding")).find("chunked") != std::string::npos) {
        for (;;) {
            std::size_t lineEnd;
            while ((lineEnd = m_buffer.find("\r\n")) == std::string::npos) {
                if (m_buffer.size() > maxHead)
                    return ConnectionBase::ServerError;
                if (const int code = fill())
                    return code < 0 ? ConnectionBase::ConnectionLost : code;
            }
            // Chunk extensions after a semicolon are ignored: "1A;x" gives "1A", which is 26
            // bytes.
            const std::string sizeText = zel::os::asciiTrim(m_buffer.substr(0, m_buffer.find_first_of(";\r")));
            // Fifteen hex digits stay below 2^60, so the conversion can't overflow.
            if (sizeText.empty() || sizeText.size() > 15 || !std::all_of(sizeText.begin(), sizeText.end(), ::isxdigit))
                return ConnectionBase::ServerError;
            const std::uint64_t size = std::stoull(sizeText, nullptr, 16);
            m_buffer.erase(0, lineEnd + 2);
            if (size == 0)
                return 0; // trailers are of no use here
            if (const int code = deliverExactly(size))
                return code;
            // The line end that closes a chunk may arrive in a later read than its data, so both
            // bytes are awaited before they are compared.
            while (m_buffer.size() < 2)
                if (const int code = fill())
                    return code < 0 ? ConnectionBase::ConnectionLost : code;
            if (m_buffer.compare(0, 2, "\r\n") != 0)
                return ConnectionBase::ServerError;
            m_buffer.erase(0, 2);
        }
    }
    if (response.contentLength)
        return deliverExactly(*response.contentLength);
    for (;;) {
        if (!m_buffer.empty())
            if (const int code = deliver(m_buffer.size()))
                return code;
        const int code = fill();
        // Without any length the end of the connection is the normal end of the body, so it is
        // success here and not ConnectionLost.
        if (code < 0)
            return 0;
        if (code != 0)
            return code;
    }
}

} // namespace ZEL::PX3
