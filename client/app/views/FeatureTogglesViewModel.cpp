/*
 * Passes a view's request to the configuration and stores nothing itself at that point; the flag
 * changes when the configuration reports it.
 */
#include "views/FeatureTogglesViewModel.h"

#include "config/FeatureTogglesConfiguration.h"
#include "config/FeatureTogglesConnector.h"

namespace zel::cloud::client {

void FeatureTogglesViewModel::setIgnoreRemoteFeatureToggles(bool value)
{
    if (m_ignoreRemoteFeatureToggles == value)
        return;
    m_ignoreRemoteFeatureToggles = value;
    emit ignoreRemoteFeatureTogglesChanged(value);
}

void connectFeatureToggles(FeatureTogglesViewModel& viewModel, FeatureTogglesConnector& connector)
{
    FeatureTogglesConfiguration& configuration = connector.configuration();
    QObject::connect(&viewModel, &FeatureTogglesViewModel::saveRequested, &configuration,
        &FeatureTogglesConfiguration::setIgnoreRemoteFeatureToggles);
    QObject::connect(&configuration, &FeatureTogglesConfiguration::ignoreRemoteFeatureTogglesChanged, &viewModel,
        &FeatureTogglesViewModel::setIgnoreRemoteFeatureToggles);
    // Copied after connecting, so a change in between is not missed. On a fresh view model a value
    // of false emits nothing, because the member already starts as false.
    viewModel.setIgnoreRemoteFeatureToggles(configuration.ignoreRemoteFeatureToggles());
}

} // namespace zel::cloud::client
