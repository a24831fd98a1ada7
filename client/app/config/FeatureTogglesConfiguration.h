#pragma once

#include <QObject>

namespace zel::cloud::client {

// The local switch about the service's feature toggles.
class FeatureTogglesConfiguration : public QObject {
    Q_OBJECT
public:
    FeatureTogglesConfiguration() {}
};

} // namespace zel::cloud::client
