#pragma once

#include <QObject>

namespace zel::cloud::client {
class FeatureTogglesConfiguration;
class FeatureTogglesConfigurationPersistor;
}

namespace zel::cloud::client {

// Loads the feature-toggle switch into its configuration at construction and saves every change.
class FeatureTogglesConnector : public QObject {
    Q_OBJECT
public:
    FeatureTogglesConnector(FeatureTogglesConfiguration& configuration, FeatureTogglesConfigurationPersistor& persistor);

    FeatureTogglesConfiguration& configuration() const { return m_configuration; }

private:
    FeatureTogglesConfiguration& m_configuration;
};

} // namespace zel::cloud::client
