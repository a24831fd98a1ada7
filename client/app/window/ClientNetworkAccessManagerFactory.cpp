/*
 * Builds a network access manager for the QML engine, with a disk cache attached so that cacheable
 * replies can be reused in a later run.
 */
#include "window/ClientNetworkAccessManagerFactory.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace zel::cloud::client {

QNetworkAccessManager* ClientNetworkAccessManagerFactory::create(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    auto* cache = new QNetworkDiskCache(parent);
    const QDir cacheLocation(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    cache->setCacheDirectory(cacheLocation.absoluteFilePath(QStringLiteral("network_cache")));
    // The manager takes ownership of the cache and deletes it with itself.
    manager->setCache(cache);
    return manager;
}

} // namespace zel::cloud::client
