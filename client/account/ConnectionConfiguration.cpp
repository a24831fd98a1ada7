/*
 * Copies the connection values out of the Configuration object into a snapshot that other threads
 * can read. Each change signal triggers refresh(), which rebuilds the whole copy and swaps it in
 * under the mutex; snapshot() hands out a copy made under the same mutex.
 */
#include "ConnectionConfiguration.h"

#include "Configuration.h"
#include "ClientBuildSettings.h"

namespace zel::cloud::client {

ConnectionConfiguration::ConnectionConfiguration(Configuration* configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(configuration)
{
    // Direct: the copy is taken on the thread of the setter, before any later request reads it.
    const auto changed = [this] { refresh(); };
    // refresh() reads the getters and not the signal's argument, so the configuration must store a
    // value before it emits the signal.
    connect(configuration, &Configuration::apiSchemeChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::apiHostnameChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::apiPortChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::apiLanguageChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::websocketUrlChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::proxyAddressChanged, this, changed, Qt::DirectConnection);
    connect(configuration, &Configuration::apiAppTokenChanged, this, changed, Qt::DirectConnection);
    // Fills the snapshot before the constructor returns. The configuration pointer is used here,
    // so it must not be null.
    refresh();
}

void ConnectionConfiguration::refresh()
{
    // Starts from a default object, so nothing carries over from the previous snapshot.
    Snapshot fresh;
    fresh.appToken = m_configuration->apiAppToken().toStdString();
    sdk::ConnectionSettings& s = fresh.settings;
    s.scheme = m_configuration->apiScheme().toStdString();
    s.host = m_configuration->apiHostname().toStdString();
    s.port = m_configuration->apiPort();
    // Fixed here and not read from the configuration, so no change signal belongs to it.
    s.apiVersion = "v1";
    s.language = m_configuration->apiLanguage().toStdString();
    s.websocketUrl = m_configuration->websocketUrl().toStdString();
    s.proxyUri = m_configuration->proxyAddress().toStdString();
    s.userAgent = QStringLiteral("Orvane/%1").arg(QString::fromLatin1(kApplicationVersion)).toStdString();
    // Taken only after all values are read, so readers wait just for the move.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_snapshot = std::move(fresh);
}

ConnectionConfiguration::Snapshot ConnectionConfiguration::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The returned copy is complete before the lock is released, so a later refresh does not
    // affect it.
    return m_snapshot;
}

} // namespace zel::cloud::client
