// The primary start, the start-up step, the main window and the close guard of ClientApplication.
#include "startup/ClientApplication.h"

#include "ApplicationLocationCheck.h"
#include "AvailableDownloadsConnector.h"
#include "ClientBuildSettings.h"
#include "commandline/CommandLine.h"
#include "commandline/CommandLineArgumentsPersistor.h"
#include "Configuration.h"
#include "DefaultLocations.h"
#include "ContentDeploymentOrchestrator.h"
#include "DeploymentOrchestrator.h"
#include "views/DesktopNotifier.h"
#include "DownloadScheduler.h"
#include "window/MainWindow.h"
#include "views/SystemTray.h"
#include "logging/FileLoggerImpl.h"
#include "GlobalTelemetry.h"
#include "TelemetryTROVA.h"
#include "HelperToolInstallCheck.h"
#include "InstallerManager.h"
#include "LogModel.h"
#include "OVRobotXmlRpcServer.h"
#include "singleinstance/PrimaryInstanceDispatcher.h"
#include "startup/ProcessStart.h"
#include "RpcRequestHandler.h"
#include "SelfUpdateCheck.h"
#include "SelfUpdateDownload.h"
#include "SelfUpdateInstallation.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "views/ViewModels.h"
#include "IVolumeMonitor.h"
#include "VolumeMonitor.h"
#include "startup/SessionEndPump.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFont>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <boost/filesystem/path.hpp>
#include <boost/locale/generator.hpp>

#include <stdexcept>

namespace zel::cloud::client {

void ClientApplication::startPrimary()
{
    // A second instance only hands its arguments over: it must neither take the run's marker of
    // abnormal termination nor load and send the cached events a second time.
    *m_telemetryTrova = std::make_unique<TelemetryTROVA>(kTelemetryClientVersion);
    m_telemetry = m_telemetryTrova->get();
    std::locale::global(boost::locale::generator()(""));
    boost::filesystem::path::imbue(std::locale());
    keepSystemAwake();
    for (QObject* object : m_earlyWorkerObjects)
        object->moveToThread(m_workerThread);
    for (QObject* object : m_workerObjects)
        object->moveToThread(m_workerThread);
    m_workerThread->start(QThread::InheritPriority);

    QThread* worker = m_workerThread;
    VelmoApi* api = m_velmoApi;
    // Queued to the worker, so that it first runs what was queued to it before the quit.
    connect(this, &QCoreApplication::aboutToQuit, m_settings, [worker] { worker->quit(); });
    connect(
        this, &QCoreApplication::aboutToQuit, this, [worker] { worker->wait(); }, Qt::DirectConnection);
    connect(
        this, &QCoreApplication::aboutToQuit, this, [api] { api->impl().cancelAllTasks(); }, Qt::DirectConnection);
    // The worker's objects are destroyed on this thread after the worker has ended, and a timer can
    // only be stopped on its own thread: the worker stops theirs as it ends, when none can fire any more.
    const QList<QObject*> workerObjects = m_earlyWorkerObjects + m_workerObjects;
    connect(
        m_workerThread, &QThread::finished, m_workerThread, [workerObjects] {
            for (QObject* object : workerObjects) {
                for (QTimer* timer : object->findChildren<QTimer*>())
                    timer->stop();
            }
        },
        Qt::DirectConnection);
    initialize();
    GlobalTelemetry::instance().setTelemetry(m_telemetry);
}

void ClientApplication::initialize()
{
    setApplicationVersion(QString::fromLatin1(kApplicationVersion));
    processArguments();
    connect(m_configuration, &Configuration::downloadLocationChanged, m_downloadScheduler,
        &DownloadScheduler::setDownloadLocation);
    Configuration* configuration = m_configuration;
    connect(
        m_downloadScheduler, &DownloadScheduler::invalidDownloadLocation, configuration,
        [configuration] { configuration->setDownloadLocation(defaultDownloadLocation()); },
        Qt::DirectConnection);
    m_downloadScheduler->setDownloadLocation(m_configuration->downloadLocation());

    m_systemTray = new SystemTray(this);
    connect(m_systemTray, &SystemTray::openClient, this, &ClientApplication::showWindow);
    connect(m_systemTray, &SystemTray::quitClient, this, &ClientApplication::requestQuit);
    connect(new SessionEndPump(this), &SessionEndPump::endRequested, this, &ClientApplication::requestQuit);
    m_desktopNotifier = new DesktopNotifier(m_systemTray);
    connect(
        m_configuration, &Configuration::logToFileChanged, m_configuration,
        [](bool enabled) { FileLoggerImpl::instance()->setEnabled(enabled); }, Qt::DirectConnection);
    setUpConfiguration();
    setUpProxy();

    qDebug().noquote() << "========================= Starting Orvane =========================";
    qDebug().noquote() << "version:" << kApplicationVersion;
    qDebug() << "using endpoint:" << m_configuration->apiHostname() << m_configuration->apiPort();

    wireSelfUpdate();
    connect(
        m_availableDownloadsConnector, &AvailableDownloadsConnector::startVolumeMonitor, this,
        [this] { m_volumeMonitor->start(); }, Qt::QueuedConnection);
    lockMediaDuringInstallations(*m_installerManager, *m_volumeMonitor);
    connect(m_deploymentOrchestrator, &DeploymentOrchestrator::logStateChanged, m_logModel, &LogModel::log);
    connect(m_contentDeploymentOrchestrator, &ContentDeploymentOrchestrator::logStateChanged, m_logModel, &LogModel::log);
    setFont(QFont(QStringLiteral("Roboto"), 13));
    if (m_front == Front::Window)
        createMainWindow();
    connect(m_dispatcher, &PrimaryInstanceDispatcher::onSecondaryInstance, this, &ClientApplication::onSecondaryInstance);
}

// The first self-update check of a fresh installation waits until the welcome screen is dismissed,
// and none runs from a place the client may not update itself in.
void ClientApplication::wireSelfUpdate()
{
    Configuration* configuration = m_configuration;
    ApplicationLocationCheck* location = m_applicationLocationCheck;
    SelfUpdateCheck* check = m_selfUpdateCheck;
    SelfUpdateDownload* download = m_selfUpdateDownload;
    SelfUpdateInstallation* installation = m_selfUpdateInstallation;
    connect(
        m_helperToolInstallCheck, &HelperToolInstallCheck::helperToolInstallStatusChanged, check,
        [=](HelperToolInstallStatus status) {
            if (configuration->hideWelcomeScreen() && status == 2 && location->status() == 2)
                check->start();
        },
        Qt::DirectConnection);
    CommandLineArgumentsPersistor* arguments = m_commandLineArgumentsPersistor;
    connect(
        check, &SelfUpdateCheck::updateFound, download,
        [=](const ProductDownloadInfo& update) {
            // The updater starts the client again without arguments: keep them for that start.
            arguments->saveArguments(QCoreApplication::arguments());
            download->setUpdate(update);
            download->start();
        },
        Qt::DirectConnection);
    // The download reports from a thread of its own; the hand-over runs on the installation's thread.
    connect(download, &SelfUpdateDownload::succeeded, installation, &SelfUpdateInstallation::install);
    connect(
        configuration, &Configuration::hideWelcomeScreenChanged, check,
        [=](bool hide) {
            if (hide && location->status() == 2)
                check->start();
        },
        Qt::DirectConnection);
    if (configuration->hideWelcomeScreen() && m_helperToolInstallCheck->helperToolInstallStatus() == 2
        && location->status() == 2)
        check->start();
}

void ClientApplication::createMainWindow()
{
    m_mainWindow.reset();
    m_viewModels = std::make_unique<ViewModels>(*m_updatesModel, *m_fullProductsModel, *m_installedProductsModel);
    const MainWindowCollaborators collaborators{*m_velmoApi, *m_internationalization, *m_installedProductsScan,
        *m_helperToolInstallCheck, *m_ownedProductsCheck, *m_downloadChecks[0], *m_downloadChecks[2],
        *m_downloadChecks[3], *m_featureTogglesConnector, *m_globalRefresh, *m_accountLogIn, *m_apiLogIn,
        *m_ploomLogIn, *m_usageLogModel, *m_contentInstallation, *m_contentDeploymentOrchestrator,
        *m_applicationLocationCheck, *m_deploymentOrchestrator, *m_logModel, *m_selfUpdateCheck,
        *m_selfUpdateDownload, *m_selfUpdateInstallation, *m_telemetry, *m_deployableProductsCheck,
        *m_productRelocationModel, *m_productReinstallationModel, *m_welcomePopupModel,
        [this] { return activityState(); }, [this](int state) { reportCloseRefused(state); }};
    m_mainWindow = std::make_unique<MainWindow>(*m_configuration, *m_viewModels, collaborators);
    MainWindow* window = m_mainWindow.get();
    Configuration* configuration = m_configuration;
    // Queued to the worker, where the configuration lives.
    auto storeGeometry = [window, configuration] {
        // The platform places the window while it is being mapped; only later moves are the user's.
        if (!window->isExposed())
            return;
        const QRect geometry = window->geometry();
        QMetaObject::invokeMethod(configuration, [configuration, geometry] { configuration->setWindowGeometry(geometry); });
    };
    connect(window, &QWindow::xChanged, this, storeGeometry);
    connect(window, &QWindow::yChanged, this, storeGeometry);
    connect(window, &QWindow::widthChanged, this, storeGeometry);
    connect(window, &QWindow::heightChanged, this, storeGeometry);
    connect(m_systemTray, &SystemTray::aboutClient, window, &MainWindow::showAboutDialog);
    if (m_commandLineOptions->robotRpc)
        startRobotServer();
    if (!m_commandLineOptions->url.isEmpty())
        m_rpcRequestHandler->handleUrl(m_commandLineOptions->url);
}

// Every keyword is registered before the server listens, so none is missing from the first request.
void ClientApplication::startRobotServer()
{
    // The QML objects come first: keywords of the same name registered later are dropped.
    if (m_commandLineOptions->robotQml)
        m_robotServer->addQmlObjectKeywords(*m_mainWindow, m_mainWindow->backend());
    m_robotServer->registerSessionKeywords(m_viewModels->login);
    m_robotServer->registerProductKeywords(*m_fullProductsModel, *m_updatesModel, *m_installedProductsModel,
        *m_deploymentOrchestrator);
    // The port is a setting only so that tests can run clients side by side.
    const int port = QSettings().value(QStringLiteral("robotRpcPort"), zel::robot::server::defaultPort).toInt();
    try {
        m_robotServer->start(port);
        qInfo().nospace() << "Robot RPC server listening on 127.0.0.1:" << m_robotServer->port();
    } catch (const std::runtime_error& failure) {
        // A test run asked for the server: it must see at once that there is none.
        qCritical() << failure.what();
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(1); });
    }
}

void ClientApplication::onSecondaryInstance(const QStringList& arguments)
{
    showWindow();
    qDebug() << "Second start with" << arguments;
    // Only the URL of a second start counts; its other options are ignored.
    const CommandLineOptions options = parseCommandLine(arguments);
    if (!options.url.isEmpty())
        m_rpcRequestHandler->handleUrl(options.url);
}

void ClientApplication::showWindow()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->setVisible(true);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}

void ClientApplication::requestQuit()
{
    QCloseEvent close;
    event(&close);
    if (close.isAccepted())
        quit();
}

int ClientApplication::activityState() const
{
    if (m_downloadScheduler->isDownloadRunning())
        return 1;
    if (m_installerManager->processingState() == 1)
        return 2;
    return 0;
}

LogMessage closeRefusedMessage()
{
    LogMessage message;
    message.severity = ErrorWarningViewModel::Error;
    message.title = ClientApplication::tr("Cannot close right now");
    message.description = ClientApplication::tr("Please wait until all installations are finished.");
    message.descriptionTextFormat = Qt::RichText;
    return message;
}

LogMessage serviceUnreachableMessage()
{
    LogMessage message;
    message.severity = ErrorWarningViewModel::Error;
    message.title = ClientApplication::tr("Service not reachable");
    message.description = ClientApplication::tr(
        "Orvane cannot reach the Velmora service. Please check your internet connection, then refresh.");
    message.descriptionTextFormat = Qt::RichText;
    return message;
}

void ClientApplication::reportCloseRefused(int)
{
    QMetaObject::invokeMethod(m_logModel, "log", Q_ARG(zel::cloud::client::LogMessage, closeRefusedMessage()));
}

bool ClientApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (const int state = activityState(); state != 0) {
            reportCloseRefused(state);
            event->ignore();
            return true;
        }
    }
    return QApplication::event(event);
}

} // namespace zel::cloud::client
