#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zel::cloud::client {

class Configuration;

// Host and port of an HTTP proxy.
struct ProxyEndpoint {
    QString host;
    quint16 port = 0;
};

// The account service's URL, "<scheme>://<host>:<port>", for which the system proxy is asked.
QUrl accountServiceUrl(const Configuration& configuration);

// ZEL_CLIENT_PROXY_ADDRESS when it exists (even empty), else the first HTTP proxy the system
// names for `url`, written "https://<host>:<port>"; empty when there is none.
QString detectProxyAddress(const QUrl& url);

// Host and port of a proxy address (a URL; the scheme is not looked at). None when the text has
// no host or no port from 1 to 65535.
std::optional<ProxyEndpoint> parseProxyAddress(const QString& address);

// Makes the address Qt's application-wide HTTP proxy and returns its host and port, which the
// product engine is to use as well. An address without a usable host and port changes nothing
// and is reported as a warning (without the text, which may carry credentials).
std::optional<ProxyEndpoint> applyApplicationProxy(const QString& address);

} // namespace zel::cloud::client
