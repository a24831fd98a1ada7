/*
 * Sets up the parts a window test runs on and takes them down again. The constructor points the
 * configuration at the in-process service, loads the stored settings and hands the settings
 * objects to a worker thread. From then on they are reached through onWorker(), while build()
 * makes windows on the caller's thread.
 */
#include "MainWindowParts.h"

#include "startup/TypeRegistrations.h"

namespace zel::cloud::client::test {

void reportDeployable(DownloadListModel& list, int count)
{
    QVector<DownloadListModel::Download> rows(count);
    for (int i = 0; i < count; ++i) {
        // Numbering starts at 1: a count of 2 gives the ids 1 and 2, named "Product 1" and
        // "Product 2".
        rows[i].downloadId = zel::commons::DownloadID(std::uint64_t(i + 1));
        rows[i].name = QStringLiteral("Product %1").arg(i + 1);
        rows[i].deployable = true;
    }
    list.apply(rows);
}

std::unique_ptr<zel::devservice::DevService> startDevelopmentService()
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    auto service = std::make_unique<zel::devservice::DevService>(options);
    service->start();
    return service;
}

MainWindowParts::MainWindowParts()
{
    configuration.setApiScheme(QStringLiteral("http"));
    configuration.setApiHostname(QStringLiteral("127.0.0.1"));
    configuration.setApiPort(static_cast<quint16>(service->port()));
    configuration.setWebsocketUrl(QString::fromStdString(service->notificationUrl()));
    configuration.setApiAppToken(QStringLiteral("orvane-dev-application-token"));
    static bool registered = false;
    if (!registered) {
        registerMetaTypes();
        registerQmlTypes();
        registered = true;
    }
    persistor.loadConfiguration();
    persistor.connectSaveSlots();
    // An object can be pushed to another thread only from the one it lives in, so the moves come
    // after the direct calls above.
    store->moveToThread(&worker);
    configuration.moveToThread(&worker);
    persistor.moveToThread(&worker);
    worker.start();
}

MainWindowParts::~MainWindowParts()
{
    // The window refers to other parts, so it goes first. A QThread must have finished before it
    // is destroyed, hence wait().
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
        // The old window uses the old view models, so it must be gone before they are replaced.
        window.reset();
        viewModels = std::make_unique<ViewModels>(updates, fullProducts, installedProducts);
    }
    window = std::make_unique<MainWindow>(configuration, *viewModels, collaborators);
    return *window;
}

void MainWindowParts::onWorker(const std::function<void()>& step)
{
    // Calling this from the worker itself would deadlock.
    QMetaObject::invokeMethod(&configuration, step, Qt::BlockingQueuedConnection);
}

} // namespace zel::cloud::client::test
