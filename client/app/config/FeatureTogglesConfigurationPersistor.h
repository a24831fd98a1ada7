#pragma once

#include <QObject>

class QSettings;

namespace zel::cloud::client {

// Keeps the feature-toggle switch in the client's settings store under one fixed key.
class FeatureTogglesConfigurationPersistor : public QObject {
    Q_OBJECT
public:
    explicit FeatureTogglesConfigurationPersistor(QSettings& settings);

    // The stored flag; a missing key reads false, any other value through Qt's conversion to bool.
    bool load() const;

public slots:
    // Writes the flag at once.
    void save(bool ignoreRemoteFeatureToggles);

private:
    QSettings* m_settings;
};

} // namespace zel::cloud::client
