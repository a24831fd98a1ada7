/*
 * Ties each setting of the view model to its twin in Configuration across two threads, without
 * letting late echoes overwrite newer input. For a setting, keepEqual() makes three connections:
 * Configuration's change enters the view model, the view model's change raises a counter, and that
 * same change is written to Configuration. The result returns through Answers::post() and lowers
 * the counter; while it is above zero, Configuration's signals for that setting are dropped. The
 * usage-data switch goes around all this.
 */
#include "views/PreferencesViewModelConnector.h"

#include "Telemetry.h"
#include "Configuration.h"
#include "views/PreferencesViewModel.h"

#include <QMutex>
#include <QThread>

#include <type_traits>

namespace zel::cloud::client {

// How a write taken on the worker thread answers the connector. The destructor clears `connector`
// under the lock, so no answer is posted to a connector that is going away.
struct PreferencesViewModelConnector::Answers {
    // Guards `connector`, which the destructor clears while a write may be running. The write's
    // lambda shares ownership of this struct, so the mutex stays valid even after the connector is
    // gone.
    QMutex mutex;
    PreferencesViewModelConnector* connector;
    QThread* thread;

    template <typename Answer>
    void post(Answer answer)
    {
        // With both on one thread the write ran inside the view model's signal: answer at once, so
        // a change the setting makes next is not taken for an older one.
        if (QThread::currentThread() == thread) {
            answer();
            return;
        }
        // Held through invokeMethod, so the connector cannot be destroyed between the check and
        // the posting. Qt discards a posted call whose receiver is destroyed before it runs.
        QMutexLocker lock(&mutex);
        if (connector)
            QMetaObject::invokeMethod(connector, std::move(answer), Qt::QueuedConnection);
    }
};

namespace {

// The writes of one value the view model has sent and Configuration has not answered yet; read and
// written on the connector's thread only.
struct Outstanding {
    int writes = 0;
};

} // namespace

// The value types are the signals' parameter types, such as const QUrl& or bool. Decaying them
// gives plain types for the casts, which bridge pairs that differ, such as ListViewStyle and its
// integer.
template <typename ViewValue, typename ConfigValue, typename Stored>
void PreferencesViewModelConnector::keepEqual(void (PreferencesViewModel::*viewChanged)(ViewValue),
    void (PreferencesViewModel::*viewSet)(ViewValue), void (Configuration::*configChanged)(ConfigValue),
    void (Configuration::*configSet)(ConfigValue), Stored (Configuration::*configGet)() const)
{
    using View = std::decay_t<ViewValue>;
    using Config = std::decay_t<ConfigValue>;
    PreferencesViewModel* vm = m_viewModel;
    Configuration* config = m_configuration;
    // One counter per call, thus per setting: an unanswered write of one folder does not hold back
    // changes of another.
    auto outstanding = std::make_shared<Outstanding>();

    m_connections << connect(config, configChanged, this, [vm, viewSet, outstanding](ConfigValue value) {
        if (outstanding->writes == 0)
            (vm->*viewSet)(static_cast<View>(value));
    });
    // Must be connected before the write below. Slots run in connection order, and on a single
    // thread the write answers at once, so the counter would be lowered before it was raised.
    m_connections << connect(vm, viewChanged, this, [outstanding] { ++outstanding->writes; });
    m_connections << connect(vm, viewChanged, config,
        [vm, viewSet, config, configSet, configGet, outstanding, answers = m_answers](ViewValue value) {
            // Reading before and after shows whether the write changed the setting. If it held A,
            // was sent B and now holds C, the answer carries C back to the view.
            const Config before = (config->*configGet)();
            (config->*configSet)(static_cast<Config>(value));
            const Config after = (config->*configGet)();
            answers->post([vm, viewSet, outstanding, changed = before != after, after] {
                // Two quick writes, B then C, raise the counter to 2. The answer to B lowers it to
                // 1 and is ignored; the answer to C reaches 0 and may set the view, which emits
                // nothing if it already holds that value.
                if (--outstanding->writes == 0 && changed)
                    (vm->*viewSet)(static_cast<View>(after));
            });
        });
}

PreferencesViewModelConnector::PreferencesViewModelConnector(
    PreferencesViewModel& viewModel, Configuration& configuration, Telemetry& telemetry)
    : m_viewModel(&viewModel)
    , m_configuration(&configuration)
    , m_answers(std::make_shared<Answers>())
{
    // Filled in before any connection exists, since post() reads both. The thread is noted once,
    // so the connector must stay on the thread it was built on.
    m_answers->connector = this;
    m_answers->thread = thread();
    PreferencesViewModel* vm = &viewModel;
    Configuration* config = &configuration;
    using VM = PreferencesViewModel;
    using C = Configuration;

    keepEqual(&VM::downloadLocationChanged, &VM::setDownloadLocation, &C::downloadLocationChanged,
        &C::setDownloadLocation, &C::downloadLocation);
    keepEqual(&VM::appLocationChanged, &VM::setAppLocation, &C::appLocationChanged, &C::setAppLocation,
        &C::appLocation);
    keepEqual(&VM::contentLocationChanged, &VM::setContentLocation, &C::contentLocationChanged,
        &C::setContentLocation, &C::contentLocation);
    keepEqual(&VM::vstLocationChanged, &VM::setVstLocation, &C::vstLocationChanged, &C::setVstLocation,
        &C::vstLocation);
    keepEqual(&VM::vst64LocationChanged, &VM::setVst64Location, &C::vst64LocationChanged, &C::setVst64Location,
        &C::vst64Location);
    Telemetry* backEnd = &telemetry;
    // Direct, so the back end is switched on the emitting thread before the setter returns.
    m_connections << connect(
        vm, &VM::usageDataEnabledChanged, vm,
        [backEnd](bool enabled) { backEnd->setEnabled(enabled); }, Qt::DirectConnection);
    keepEqual(&VM::hideWelcomeScreenChanged, &VM::setHideWelcomeScreen, &C::hideWelcomeScreenChanged,
        &C::setHideWelcomeScreen, &C::hideWelcomeScreen);
    keepEqual(&VM::firstInstallationConfirmedChanged, &VM::setFirstInstallationConfirmed,
        &C::firstInstallationConfirmedChanged, &C::setFirstInstallationConfirmed, &C::firstInstallationConfirmed);
    keepEqual(&VM::listViewStyleChanged, &VM::setListViewStyle, &C::listViewStyleChanged, &C::setListViewStyle,
        &C::listViewStyle);
    keepEqual(&VM::lastLoggedInUsernameChanged, &VM::setLastLoggedInUsername, &C::lastLoggedInUsernameChanged,
        &C::setLastLoggedInUsername, &C::lastLoggedInUsername);
    keepEqual(&VM::additionalOwnedUpidsChanged, &VM::setAdditionalOwnedUpids, &C::additionalOwnedUpidsChanged,
        &C::setAdditionalOwnedUpids, &C::additionalOwnedUpids);

    // The connections are already live, so a value that differs from the view model's default is
    // also written back to Configuration, raising the counter until that write is answered.
    vm->setDownloadLocation(config->downloadLocation());
    vm->setAppLocation(config->appLocation());
    vm->setContentLocation(config->contentLocation());
    vm->setVstLocation(config->vstLocation());
    vm->setVst64Location(config->vst64Location());
    vm->setUsageDataEnabled(backEnd->isEnabled());
    vm->setHideWelcomeScreen(config->hideWelcomeScreen());
    vm->setFirstInstallationConfirmed(config->firstInstallationConfirmed());
    vm->setListViewStyle(static_cast<VM::ListViewStyle>(config->listViewStyle()));
    vm->setLastLoggedInUsername(config->lastLoggedInUsername());
    vm->setAdditionalOwnedUpids(config->additionalOwnedUpids());
}

// The writes' connections run on the worker thread and would outlive this object.
PreferencesViewModelConnector::~PreferencesViewModelConnector()
{
    {
        // Waits for a post() in progress; later ones find null and send nothing.
        QMutexLocker lock(&m_answers->mutex);
        m_answers->connector = nullptr;
    }
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
}

} // namespace zel::cloud::client
