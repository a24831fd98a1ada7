#include "views/PreferencesViewModelConnector.h"

#include "Telemetry.h"
#include "config/Configuration.h"
#include "views/PreferencesViewModel.h"

namespace zel::cloud::client {

PreferencesViewModelConnector::PreferencesViewModelConnector(
    PreferencesViewModel& viewModel, Configuration& configuration, Telemetry& telemetry)
{
    PreferencesViewModel* vm = &viewModel;
    Configuration* config = &configuration;
    using VM = PreferencesViewModel;
    using C = Configuration;

    connect(config, &C::downloadLocationChanged, vm, &VM::setDownloadLocation);
    connect(config, &C::appLocationChanged, vm, &VM::setAppLocation);
    connect(config, &C::contentLocationChanged, vm, &VM::setContentLocation);
    connect(config, &C::vstLocationChanged, vm, &VM::setVstLocation);
    connect(config, &C::vst64LocationChanged, vm, &VM::setVst64Location);
    connect(config, &C::hideWelcomeScreenChanged, vm, &VM::setHideWelcomeScreen);
    connect(config, &C::firstInstallationConfirmedChanged, vm, &VM::setFirstInstallationConfirmed);
    connect(config, &C::listViewStyleChanged, vm,
        [vm](int style) { vm->setListViewStyle(static_cast<VM::ListViewStyle>(style)); });
    connect(config, &C::lastLoggedInUsernameChanged, vm, &VM::setLastLoggedInUsername);
    connect(config, &C::additionalOwnedUpidsChanged, vm, &VM::setAdditionalOwnedUpids);

    connect(vm, &VM::downloadLocationChanged, config, &C::setDownloadLocation);
    connect(vm, &VM::appLocationChanged, config, &C::setAppLocation);
    connect(vm, &VM::contentLocationChanged, config, &C::setContentLocation);
    connect(vm, &VM::vstLocationChanged, config, &C::setVstLocation);
    connect(vm, &VM::vst64LocationChanged, config, &C::setVst64Location);
    Telemetry* backEnd = &telemetry;
    connect(vm, &VM::usageDataEnabledChanged, vm,
        [backEnd](bool enabled) { backEnd->setEnabled(enabled); }, Qt::DirectConnection);
    connect(vm, &VM::hideWelcomeScreenChanged, config, &C::setHideWelcomeScreen);
    connect(vm, &VM::firstInstallationConfirmedChanged, config, &C::setFirstInstallationConfirmed);
    connect(vm, &VM::listViewStyleChanged, config, [config](VM::ListViewStyle style) {
        config->setListViewStyle(static_cast<int>(style));
    });
    connect(vm, &VM::lastLoggedInUsernameChanged, config, &C::setLastLoggedInUsername);
    connect(vm, &VM::additionalOwnedUpidsChanged, config, &C::setAdditionalOwnedUpids);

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

} // namespace zel::cloud::client
