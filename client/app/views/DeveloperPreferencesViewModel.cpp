/*
 * Filters values on their way into the fields: a setter returns early when the value is unchanged
 * or not allowed, otherwise it stores first and emits second, so listeners that read the getter
 * see the new value. Silence on unchanged values keeps two-way bindings from echoing. reset()
 * pulls from the configuration, while saveConfiguration() only emits and writes nothing back
 * itself.
 */
#include "views/DeveloperPreferencesViewModel.h"

#include "Configuration.h"

namespace zel::cloud::client {

DeveloperPreferencesViewModel::DeveloperPreferencesViewModel(Configuration* configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(configuration)
{
}

// Field and signal must belong together, as nothing here checks the pairing. With "http" stored, "
// https " stores and emits "https", while " http " or mere blanks do nothing.
void DeveloperPreferencesViewModel::assignTrimmed(
    QString& field, const QString& value, void (DeveloperPreferencesViewModel::*changed)(const QString&))
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == field)
        return;
    field = trimmed;
    emit(this->*changed)(field);
}

void DeveloperPreferencesViewModel::setApiHostname(const QString& value)
{
    assignTrimmed(m_apiHostname, value, &DeveloperPreferencesViewModel::apiHostnameChanged);
}

void DeveloperPreferencesViewModel::setApiScheme(const QString& value)
{
    assignTrimmed(m_apiScheme, value, &DeveloperPreferencesViewModel::apiSchemeChanged);
}

void DeveloperPreferencesViewModel::setApiAppToken(const QString& value)
{
    assignTrimmed(m_apiAppToken, value, &DeveloperPreferencesViewModel::apiAppTokenChanged);
}

void DeveloperPreferencesViewModel::setApiPort(int value)
{
    if (value < 1 || value > 65534 || value == m_apiPort)
        return;
    m_apiPort = value;
    emit apiPortChanged(value);
}

void DeveloperPreferencesViewModel::setWebsocketUrl(const QString& value)
{
    if (value == m_websocketUrl)
        return;
    m_websocketUrl = value;
    emit websocketUrlChanged(value);
}

void DeveloperPreferencesViewModel::setDeleteDownloads(bool value)
{
    if (value == m_deleteDownloads)
        return;
    m_deleteDownloads = value;
    emit deleteDownloadsChanged(value);
}

void DeveloperPreferencesViewModel::setUseQmlPath(bool value)
{
    if (value == m_useQmlPath)
        return;
    m_useQmlPath = value;
    emit useQmlPathChanged(value);
}

void DeveloperPreferencesViewModel::setQmlPath(const QUrl& value)
{
    if (value == m_qmlPath)
        return;
    m_qmlPath = value;
    emit qmlPathChanged(value);
}

void DeveloperPreferencesViewModel::saveConfiguration()
{
    emit configApplied(m_apiHostname, m_apiScheme, m_apiAppToken, m_apiPort, m_websocketUrl, m_deleteDownloads,
        m_useQmlPath, m_qmlPath);
}

// Reads through m_configuration unchecked, so it must not be null. A blank host, scheme or token
// in the configuration leaves the old one in place, while an empty websocket address replaces it.
void DeveloperPreferencesViewModel::reset()
{
    setApiHostname(m_configuration->apiHostname());
    setApiScheme(m_configuration->apiScheme());
    setApiAppToken(m_configuration->apiAppToken());
    const int port = m_configuration->apiPort();
    // Stored directly instead of through setApiPort; 0 and 65535 are passed over, so with 8080
    // held and 0 configured, 8080 stays.
    if (port != 0 && port != 65535 && port != m_apiPort) {
        m_apiPort = port;
        emit apiPortChanged(port);
    }
    setWebsocketUrl(m_configuration->websocketUrl());
    setDeleteDownloads(m_configuration->deleteDownloads());
    setUseQmlPath(m_configuration->useQmlPath());
    setQmlPath(m_configuration->qmlPath());
}

} // namespace zel::cloud::client
