// The command line, the configuration and the proxy steps of ClientApplication's start-up.
#include "startup/ClientApplication.h"

#include "IEasyPAL.h"
#include "commandline/CommandLine.h"
#include "commandline/CommandLineArgumentsPersistor.h"
#include "Configuration.h"
#include "config/ConfigurationPersistor.h"
#include "system/ProxySetUp.h"

#include <QSettings>

namespace zel::cloud::client {

void ClientApplication::processArguments()
{
    const QStringList arguments = QCoreApplication::arguments();
    // Taken at every start, so a saved list is replayed at most once.
    const QStringList saved = m_commandLineArgumentsPersistor->takeArguments();
    // The updater restarts the client without arguments; the list saved before the update stands in.
    const bool replaySaved = arguments.size() == 1 && saved.size() > 1;
    *m_commandLineOptions = parseCommandLine(replaySaved ? saved : arguments);
    if (m_commandLineOptions->clearSettings)
        m_settings->clear();
}

// Loading comes before the save connections, so that the load writes nothing back; the location
// check comes after them, so that its resets are saved.
void ClientApplication::setUpConfiguration()
{
    m_configurationPersistor->loadConfiguration();
    m_configurationPersistor->connectSaveSlots();
    m_configuration->resetInvalidLocations();
    m_configurationPersistor->saveExecutablePath(QCoreApplication::applicationFilePath());
}

void ClientApplication::setUpProxy()
{
    connect(m_configuration, &Configuration::proxyAddressChanged, this, &ClientApplication::applyProxy,
        Qt::DirectConnection);
    m_configuration->setProxyAddress(detectProxyAddress(accountServiceUrl(*m_configuration)));
}

// The engine gets the proxy only when Qt could use it too, so both go through the same proxy.
void ClientApplication::applyProxy()
{
    if (const auto endpoint = applyApplicationProxy(m_configuration->proxyAddress()))
        m_easyPal->setProxySettings(endpoint->host.toStdString(), endpoint->port, 0);
}

} // namespace zel::cloud::client
