/*
 * Starts a feature toggles request when the log-in model reports the authenticated state; the
 * request returns at once and its outcome arrives later through the facade's result signal.
 */
#include "VelmoApiRemoteFeatureTogglesConnector.h"

#include "VelmoApiImpl.h"

namespace zel::cloud::client {

VelmoApiRemoteFeatureTogglesConnector::VelmoApiRemoteFeatureTogglesConnector(
    FeatureTogglesConfiguration& configuration, VelmoApi& api, LogInModel& logIn)
    : m_configuration(configuration)
    , m_api(api)
{
    (void)m_configuration;
    connect(&logIn, &LogInModel::authenticationStateChanged, this,
        &VelmoApiRemoteFeatureTogglesConnector::onAuthenticationStateChanged);
    connect(&api, &VelmoApi::featureTogglesRetrievalResult, this,
        &VelmoApiRemoteFeatureTogglesConnector::onFeatureTogglesRetrieved);
}

void VelmoApiRemoteFeatureTogglesConnector::onAuthenticationStateChanged(LogInModel::AuthenticationState state)
{
    // Other states start nothing; a repeated report of this state starts another request.
    if (state == LogInModel::authenticated)
        m_api.impl().startFeatureTogglesRetrieval();
}

} // namespace zel::cloud::client
