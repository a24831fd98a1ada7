#pragma once

#include <QObject>

namespace zel::cloud::client {
class FeatureTogglesConfiguration;
class FeatureTogglesConfigurationPersistor;
}

namespace zel::cloud::client {

// Joins the feature-toggle switch and its persistor.
class FeatureTogglesConnector : public QObject {
    Q_OBJECT
public:
    FeatureTogglesConnector(FeatureTogglesConfiguration&, FeatureTogglesConfigurationPersistor&) {}
};

} // namespace zel::cloud::client
