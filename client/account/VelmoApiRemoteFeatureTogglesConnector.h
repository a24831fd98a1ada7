#pragma once

#include "LogInModel.h"
#include "VelmoApi.h"

#include <QObject>

namespace zel::cloud::client {
class FeatureTogglesConfiguration;
}

namespace zel::cloud::client {

// Asks the service for the client's feature toggles each time the user becomes signed in.
// Nothing in the client applies them yet; the local configuration is only kept.
class VelmoApiRemoteFeatureTogglesConnector : public QObject {
public:
    VelmoApiRemoteFeatureTogglesConnector(FeatureTogglesConfiguration& configuration, VelmoApi& api, LogInModel& logIn);

private:
    void onAuthenticationStateChanged(LogInModel::AuthenticationState state);
    void onFeatureTogglesRetrieved(const VelmoApi::FeatureToggles&) {}

    FeatureTogglesConfiguration& m_configuration;
    VelmoApi& m_api;
};

} // namespace zel::cloud::client
