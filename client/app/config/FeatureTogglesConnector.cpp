#include "config/FeatureTogglesConnector.h"

#include "config/FeatureTogglesConfiguration.h"
#include "config/FeatureTogglesConfigurationPersistor.h"

namespace zel::cloud::client {

FeatureTogglesConnector::FeatureTogglesConnector(
    FeatureTogglesConfiguration& configuration, FeatureTogglesConfigurationPersistor& persistor)
    : m_configuration(configuration)
{
    // Loaded before the save is connected, so that reading the flag never writes it.
    m_configuration.setIgnoreRemoteFeatureToggles(persistor.load());
    connect(&m_configuration, &FeatureTogglesConfiguration::ignoreRemoteFeatureTogglesChanged, &persistor,
        &FeatureTogglesConfigurationPersistor::save);
}

} // namespace zel::cloud::client
