/*
 * Joins the view models to the domain objects and brings the window up. The constructor builds the
 * connectors, adds the direct signal connections, then loads the QML, restores the geometry and
 * shows the window, in that order, so that the views start with their wiring in place. After that
 * the class handles two events itself: a close request, which it may refuse, and the F10 key,
 * which it filters out.
 */
#include "window/MainWindow.h"

#include "IWelcomePopupModel.h"
#include "VelmoApi.h"
#include "Configuration.h"
#include "config/FeatureTogglesConnector.h"
#include "i18n/Internationalization.h"
#include "views/GlobalRefresh.h"
#include "views/ViewModels.h"
#include "window/ClientNetworkAccessManagerFactory.h"
#include "HelperToolInstallCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QScreen>

namespace zel::cloud::client {

namespace {

const QUrl kMainQml(QStringLiteral("qrc:/main.qml"));

// A developer's QML file is loaded only when it is a local file that exists; anything else could
// make the client load views from elsewhere.
QUrl mainSource(const Configuration& configuration)
{
    // Without the configuration switch the path is not even looked at.
    if (!configuration.useQmlPath())
        return kMainQml;
    const QUrl path = configuration.qmlPath();
    if (path.isLocalFile() && QFileInfo(path.toLocalFile()).isFile())
        return path;
    qWarning().noquote() << "QML path is no existing local file, loading the built-in views instead:"
                         << path.toString();
    return kMainQml;
}

} // namespace

// The base class gets the chosen source but loads nothing yet, so the connectors are built before
// any QML runs. The collaborators are read here and not kept as a struct: their references go to
// the connectors, and the two functions are copied.
MainWindow::MainWindow(Configuration& configuration, ViewModels& viewModels, const MainWindowCollaborators& c)
    : UnconnectedMainWindow(viewModels, mainSource(configuration))
    , m_configuration(configuration)
    , m_viewModels(viewModels)
    , m_activityState(c.activityState)
    , m_reportCloseRefused(c.reportCloseRefused)
    , m_updatesScanConnector(viewModels.updatesScan, c.installedProductsScan, c.firstKind2Check)
    , m_fullProductsScanConnector(
          viewModels.fullProductsScan, c.installedProductsScan, c.ownedProductsCheck, c.kind1Check, c.kind3Check)
    , m_logInConnector(viewModels.login, c.accountLogIn, c.apiLogIn, c.ploomLogIn)
    , m_usageLogConnector(c.usageLogModel, viewModels.usageLog, viewModels.updatesModel)
    , m_contentInstallationConnector(c.contentInstallation, c.contentDeploymentOrchestrator, viewModels.contentInstallation)
    , m_changelogConnector(c.api, viewModels.changelog)
    , m_startupErrorConnector(viewModels.startupError, c.applicationLocationCheck, c.helperToolInstallCheck)
    , m_deploymentConnector(viewModels.downloader, c.deploymentOrchestrator, c.productReinstallationModel)
    , m_errorWarningConnector(viewModels.errorWarning, c.logModel)
    , m_installedProductsScanConnector(viewModels.installedProductsScan, c.installedProductsScan)
    , m_selfUpdateConnector(viewModels.selfUpdate, c.selfUpdateCheck, c.selfUpdateDownload, c.selfUpdateInstallation)
    , m_preferencesConnector(viewModels.preferences, configuration, c.telemetry)
    , m_deployableProductsConnector(viewModels.deployableProductsCheck, c.deployableProductsCheck)
    , m_productRelocationConnector(viewModels.productRelocation, c.productRelocationModel)
    , m_productBatchRelocationConnector(viewModels.productBatchRelocation, c.productRelocationModel)
    , m_welcomePopupConnector(viewModels.welcomePopup, c.welcomePopupModel)
{
    // Account creation makes a round trip: the view model's request goes to the API object, and
    // the result comes back to the view model and also to the welcome popup. With the default
    // connection type Qt queues each call whose receiver lives in another thread.
    connect(&viewModels.accountCreation, &AccountCreationViewModel::accountCreationTriggered, &c.api,
        &VelmoApi::createAccount);
    connect(&c.api, &VelmoApi::createAccountResult, &viewModels.accountCreation,
        &AccountCreationViewModel::accountCreationResult);
    connect(&c.api, &VelmoApi::createAccountResult, &c.welcomePopupModel, &IWelcomePopupModel::onAccountCreationResult);

    // A language chosen in the views goes to the translator object first; its retranslateUI then
    // refreshes both the view model and the window title.
    connect(&viewModels.i18n, &I18nViewModel::languageChanged, &c.internationalization,
        &Internationalization::changeLanguage);
    connect(&c.internationalization, &Internationalization::retranslateUI, &viewModels.i18n, &I18nViewModel::retranslateUI);
    connect(&c.internationalization, &Internationalization::retranslateUI, this,
        [this] { setTitle(QCoreApplication::translate("QQuickView", "Orvane")); });

    connect(&viewModels.startupError, &StartupErrorViewModel::retryInstallHelperTool, &c.helperToolInstallCheck,
        &HelperToolInstallCheck::retryInstall);
    connectGlobalRefresh(c.globalRefresh);
    connectFeatureToggles(viewModels.featureToggles, c.featureToggles);
    // The window filters its own events, so eventFilter() sees a key press before event() and the
    // QML items do.
    installEventFilter(this);
    viewModels.about.fill();
    m_networkAccessManagerFactory = std::make_unique<ClientNetworkAccessManagerFactory>();
    // Set before load(), since the engine needs the factory before it creates its network access.
    // The engine does not take ownership, so the window keeps the factory in a member.
    engine()->setNetworkAccessManagerFactory(m_networkAccessManagerFactory.get());
    load();
    // Placed before it is shown, so that the window does not appear in one spot and then jump to
    // another.
    restoreGeometry();
    show();
}

// Defined here, where the network factory's class is complete: its unique_ptr member cannot delete
// a type that is only declared.
MainWindow::~MainWindow() = default;

void MainWindow::connectGlobalRefresh(GlobalRefresh& refresh)
{
    // The qualified name is needed: inside the class the plain name finds this member function and
    // hides the free one.
    zel::cloud::client::connectGlobalRefresh(m_viewModels.applicationState, refresh);
}

// Only a rectangle that at least touches one of the screens is taken: a window restored onto a
// monitor that is gone could not be reached.
void MainWindow::restoreGeometry()
{
    // A rectangle without a positive width and height leaves the window at its default place.
    const QRect saved = m_configuration.windowGeometry();
    if (!saved.isValid())
        return;
    QScreen* current = screen();
    if (!current)
        return;
    // The list includes the current screen itself. With one screen of 1920x1080 at 0,0, a saved
    // 800x600 at 1900,100 still overlaps it by 20 columns and is taken, while one at 2000,100 is
    // not.
    for (QScreen* sibling : current->virtualSiblings()) {
        if (sibling->geometry().intersects(saved)) {
            setGeometry(saved);
            return;
        }
    }
}

bool MainWindow::event(QEvent* event)
{
    // With no activity function set, closing is never refused here.
    if (event->type() == QEvent::Close && m_activityState) {
        if (const int state = m_activityState(); state != 0) {
            if (m_reportCloseRefused)
                m_reportCloseRefused(state);
            // Returning true without calling the base class keeps QQuickView from handling the
            // close, and the ignored event leaves the window open.
            event->ignore();
            return true;
        }
    }
    return QQuickView::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event here. The release of the key still passes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F10)
        return true;
    return QQuickView::eventFilter(watched, event);
}

void MainWindow::showAboutDialog()
{
    // The dialog belongs to the QML side; this slot just emits the view model's signal for it.
    emit m_viewModels.about.showAboutDialog();
}

} // namespace zel::cloud::client
