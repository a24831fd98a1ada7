#include "MainWindowParts.h"

#include "startup/TypeRegistrations.h"

namespace zel::cloud::client::test {

MainWindowParts::MainWindowParts()
{
    static bool registered = false;
    if (!registered) {
        registerMetaTypes();
        registerQmlTypes();
        registered = true;
    }
    persistor.loadConfiguration();
    persistor.connectSaveSlots();
    store->moveToThread(&worker);
    configuration.moveToThread(&worker);
    persistor.moveToThread(&worker);
    worker.start();
}

MainWindowParts::~MainWindowParts()
{
    window.reset();
    worker.quit();
    worker.wait();
}

MainWindow& MainWindowParts::build()
{
    const MainWindowCollaborators collaborators{api, internationalization, installedScan, helperTool, ownedCheck,
        checks[0], checks[2], checks[3], featureTogglesConnector, globalRefresh, accountLogIn, apiLogIn, ploomLogIn,
        usageLog, contentInstallation, contentDeployment, location, deployment, logModel, selfUpdateCheck,
        selfUpdateDownload, selfUpdateInstallation, telemetry, deployableCheck, relocation, reinstallation,
        welcomePopupModel, [this] { return installer.processingState() == 1 ? 2 : 0; },
        [this](int) { logModel.log(closeRefusedMessage()); }};
    if (window) {
        window.reset();
        viewModels = std::make_unique<ViewModels>(updates, fullProducts, installedProducts);
    }
    window = std::make_unique<MainWindow>(configuration, *viewModels, collaborators);
    return *window;
}

void MainWindowParts::onWorker(const std::function<void()>& step)
{
    QMetaObject::invokeMethod(&configuration, step, Qt::BlockingQueuedConnection);
}

} // namespace zel::cloud::client::test
