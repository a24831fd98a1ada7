/*
 * Finds the HTTP proxy for the client and installs it. The service URL is the input for detection,
 * and the address found is the input for applyApplicationProxy, which parses it before touching
 * Qt's global setting.
 */
#include "system/ProxySetUp.h"

#include "Configuration.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QtGlobal>

namespace zel::cloud::client {

namespace {

const char* const proxyVariable = "ZEL_CLIENT_PROXY_ADDRESS";

} // namespace

QUrl accountServiceUrl(const Configuration& configuration)
{
    return QUrl(QStringLiteral("%1://%2:%3")
                    .arg(configuration.apiScheme(), configuration.apiHostname())
                    .arg(configuration.apiPort()));
}

QString detectProxyAddress(const QUrl& url)
{
    // A variable that exists but is empty ends the search here, so the system's proxy is not used.
    if (qEnvironmentVariableIsSet(proxyVariable))
        return QString::fromLatin1(qgetenv(proxyVariable));

    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        // Entries for a direct connection or another proxy type are skipped, even when they come
        // first.
        if (proxy.type() == QNetworkProxy::HttpProxy)
            return QStringLiteral("https://%1:%2").arg(proxy.hostName()).arg(proxy.port());
    }
    return {};
}

std::optional<ProxyEndpoint> parseProxyAddress(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const int port = url.port();
    if (url.host().isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    return ProxyEndpoint{url.host(), static_cast<quint16>(port)};
}

std::optional<ProxyEndpoint> applyApplicationProxy(const QString& address)
{
    const std::optional<ProxyEndpoint> endpoint = parseProxyAddress(address);
    if (!endpoint) {
        // Empty stands for no proxy at all, which is no cause for a warning.
        if (!address.isEmpty())
            qWarning() << "Proxy address ignored: it names no usable host and port";
        return std::nullopt;
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, endpoint->host, endpoint->port));
    return endpoint;
}

} // namespace zel::cloud::client
