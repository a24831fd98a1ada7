/*
 * Splits http and https addresses into scheme, credentials, host, port and target, works out
 * redirect targets, and writes addresses back as text. parse does the checking and yields either a
 * complete Url or nullopt; resolve hands it any location that names its own host. The remaining
 * methods rely on the form parse leaves: host in lower case without brackets, port filled in,
 * target starting with a slash.
 */
#include "transfers/Url.h"

#include <oslayer/AsciiText.h>

#include <algorithm>
#include <cctype>

namespace ZEL::PX3 {

namespace {

// An escape counts only with two hex digits after the percent sign; otherwise the sign is copied
// as it stands. So "a%40b" gives "a@b", while "50%" and "%zz" stay unchanged.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// Refuses spaces, control characters and DEL, line breaks among them. Bytes from 0x80 up pass,
// which needs the unsigned parameter.
bool plainText(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

} // namespace

std::optional<Url> Url::parse(const std::string& text)
{
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || !plainText(text))
        return std::nullopt;
    Url url;
    url.scheme = zel::os::asciiLower(text.substr(0, schemeEnd));
    if (url.scheme != "http" && url.scheme != "https")
        return std::nullopt;
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    url.target = authorityEnd < text.size() ? text.substr(authorityEnd) : "/";
    url.target = url.target.substr(0, url.target.find('#'));
    if (url.target.empty() || url.target[0] != '/')
        url.target = "/" + url.target;
    // The last @ ends the credentials and the first colon splits them: "a:p@q@host" gives user
    // "a", password "p@q" and host "host".
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string info = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const auto colon = info.find(':');
        url.user = percentDecoded(info.substr(0, colon));
        url.password = colon == std::string::npos ? std::string() : percentDecoded(info.substr(colon + 1));
        url.hasCredentials = true;
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        url.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.rfind(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    url.host = zel::os::asciiLower(url.host);
    if (url.host.empty())
        return std::nullopt;
    if (portText.empty())
        url.port = url.scheme == "https" ? 443 : 80;
    else {
        // The length check comes before std::stoi, so the number cannot overflow; 99999 passes
        // here and falls to the range check.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), ::isdigit))
            return std::nullopt;
        const int port = std::stoi(portText);
        if (port <= 0 || port > 65535)
            return std::nullopt;
        url.port = static_cast<std::uint16_t>(port);
    }
    return url;
}

std::optional<Url> Url::resolve(const std::string& location) const
{
    if (location.find("://") != std::string::npos)
        return parse(location);
    if (!plainText(location) || location.empty())
        return std::nullopt;
    Url next = *this;
    // Credentials of the current address do not carry over, not even to the same host.
    next.user.clear();
    next.password.clear();
    next.hasCredentials = false;
    if (location.rfind("//", 0) == 0)
        return parse(scheme + ":" + location);
    if (location[0] == '/')
        next.target = location;
    else if (location[0] == '?')
        next.target = target.substr(0, target.find('?')) + location;
    else {
        // The query goes first, as it may hold slashes: "/dir/relative?a=/b" with "target?x=1"
        // gives "/dir/target?x=1".
        const std::string path = target.substr(0, target.find('?'));
        next.target = path.substr(0, path.rfind('/') + 1) + location;
    }
    next.target = next.target.substr(0, next.target.find('#'));
    return next;
}

bool Url::isLoopback() const
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string Url::authority() const
{
    // Without the brackets that parse took off, an IPv6 host would run into the port: "[::1]:443".
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return name + ":" + std::to_string(port);
}

std::string Url::text() const
{
    return scheme + "://" + authority() + target;
}

std::string Url::describe() const
{
    return authority() + target.substr(0, target.find('?'));
}

} // namespace ZEL::PX3
