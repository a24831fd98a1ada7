#pragma once

#include <QObject>

namespace zel::cloud::client {

class Configuration;
class PreferencesViewModel;
class Telemetry;

// Keeps the preferences view model (GUI thread) and Configuration (worker thread) equal in both
// directions, queued; a value coming back equal emits nothing, so there is no loop. The usage-data
// switch goes straight to the telemetry back end. Copies the current values at construction.
class PreferencesViewModelConnector : public QObject {
    Q_OBJECT
public:
    PreferencesViewModelConnector(PreferencesViewModel& viewModel, Configuration& configuration, Telemetry& telemetry);
};

} // namespace zel::cloud::client
