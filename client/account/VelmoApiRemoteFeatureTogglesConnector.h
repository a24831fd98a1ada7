#pragma once

#include <QObject>

namespace zel::cloud::client {
class FeatureTogglesConfiguration;
class VelmoApi;
class LogInModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class VelmoApiRemoteFeatureTogglesConnector : public QObject {
    Q_OBJECT
public:
    VelmoApiRemoteFeatureTogglesConnector(FeatureTogglesConfiguration&, VelmoApi&, LogInModel&) {}
};

} // namespace zel::cloud::client
