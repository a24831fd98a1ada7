#pragma once

#include <QList>
#include <QObject>

#include <memory>

namespace zel::cloud::client {

class Configuration;
class PreferencesViewModel;
class Telemetry;

// Keeps the preferences view model (GUI thread) and Configuration (worker thread) equal in both
// directions, queued; a value coming back equal emits nothing, so there is no loop. The usage-data
// switch goes straight to the telemetry back end. Copies the current values at construction.
//
// A value the view model sends out is answered from the worker thread once Configuration has
// taken it. Until the answer to its latest write of a value is back, that value's change signals
// from Configuration are ignored: they are older than what the view holds, and following them
// would set it back to an earlier value and send that again. The last answer brings the setting's
// own value when taking the write changed it (a VST folder replaced by its default). Changes
// Configuration makes on its own, with no write of the view model outstanding, come across as
// they are.
class PreferencesViewModelConnector : public QObject {
    Q_OBJECT
public:
    PreferencesViewModelConnector(PreferencesViewModel& viewModel, Configuration& configuration, Telemetry& telemetry);
    ~PreferencesViewModelConnector() override;

private:
    struct Answers;
    template <typename ViewValue, typename ConfigValue, typename Stored>
    void keepEqual(void (PreferencesViewModel::*viewChanged)(ViewValue),
        void (PreferencesViewModel::*viewSet)(ViewValue), void (Configuration::*configChanged)(ConfigValue),
        void (Configuration::*configSet)(ConfigValue), Stored (Configuration::*configGet)() const);

    PreferencesViewModel* m_viewModel;
    Configuration* m_configuration;
    std::shared_ptr<Answers> m_answers;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace zel::cloud::client
