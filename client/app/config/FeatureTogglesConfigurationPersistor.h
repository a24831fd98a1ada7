#pragma once

#include <QObject>

class QSettings;

namespace zel::cloud::client {

// Keeps the feature-toggle switch in the settings store.
class FeatureTogglesConfigurationPersistor : public QObject {
    Q_OBJECT
public:
    explicit FeatureTogglesConfigurationPersistor(QSettings&) {}
};

} // namespace zel::cloud::client
