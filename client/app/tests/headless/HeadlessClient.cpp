#include "HeadlessClient.h"

#include "../TestSettings.h"
#include "DeploymentOrchestrator.h"
#include "ILogIn.h"
#include "LogInModel.h"
#include "LogInViewModel.h"
#include "window/MainWindow.h"
#include "Configuration.h"
#include "startup/ProcessStart.h"
#include "startup/TypeRegistrations.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib>

namespace zel::cloud::client::test {

namespace {

QtMessageHandler previousHandler = nullptr;

// Warnings no client of a test may give: a timer destroyed or stopped off its own thread, a
// notification publisher whose port another client holds, and a signal dropped because its
// arguments cannot cross to the other thread. Each ends the process where it is given, so that
// the test fails with the culprit's stack, as QT_FATAL_WARNINGS would.
void failOnHarmfulWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    previousHandler(type, context, message);
    if (message.contains(QLatin1String("Timers cannot be stopped from another thread"))
        || message.contains(QLatin1String("notification publisher could not bind"))
        || message.contains(QLatin1String("Cannot queue arguments")))
        std::abort();
}

} // namespace

std::unique_ptr<zel::devservice::DevService> startSampleService(zel::devservice::DevService::Options options)
{
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    auto service = std::make_unique<zel::devservice::DevService>(options);
    service->start();
    return service;
}

RowStatusTrail::RowStatusTrail(const DownloadListModel& list, const QString& upid)
    : m_list(list)
    , m_upid(upid)
{
    // The lists live on this thread: each change is seen as it is applied.
    connect(&list, &QAbstractItemModel::rowsInserted, this, &RowStatusTrail::look);
    connect(&list, &QAbstractItemModel::rowsMoved, this, &RowStatusTrail::look);
    connect(&list, &QAbstractItemModel::dataChanged, this, &RowStatusTrail::look);
    connect(&list, &QAbstractItemModel::modelReset, this, &RowStatusTrail::look);
    look();
}

void RowStatusTrail::look()
{
    const auto row = HeadlessClient::row(m_list, m_upid);
    if (row && (m_statuses.isEmpty() || m_statuses.last() != row->status))
        m_statuses.append(row->status);
}

HeadlessClient::HeadlessClient(const zel::devservice::DevService& service, ClientApplication::Front front)
    : HeadlessClient(ServiceAddress{service.port(), service.notificationUrl()}, front)
{
}

HeadlessClient::HeadlessClient(const ServiceAddress& service, ClientApplication::Front front)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // A developer's client: the service's offer of a newer client is not taken.
    qputenv("ZEL_CLIENT_SELF_UPDATE", "skip");
    // The client's settings store in this test's own folder. The service's address is set only
    // once the client is built (the program has it built in), so its work, the kept sign-in
    // first, must wait for the welcome screen's dismissal below, also on a later start.
    clientSettingsStore()->setValue(QStringLiteral("HideWelcomeScreen"), false);
    static bool registered = false;
    if (!registered) {
        registerMetaTypes();
        registerQmlTypes();
        registered = true;
    }
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(failOnHarmfulWarnings);
    initializePlatformLibrary();
    m_app = std::make_unique<ClientApplication>(m_argc, m_argv, front);
    // The service's address is a developer's setting, not read at start; then the welcome screen
    // is dismissed, as on a first start, which lets the client begin its work.
    Configuration& configuration = m_app->configuration();
    const QString notificationUrl = QString::fromStdString(service.notificationUrl);
    const auto port = static_cast<quint16>(service.port);
    onWorker([&] {
        configuration.setApiScheme(QStringLiteral("http"));
        configuration.setApiHostname(QStringLiteral("127.0.0.1"));
        configuration.setApiPort(port);
        configuration.setWebsocketUrl(notificationUrl);
        configuration.setApiAppToken(QStringLiteral("orvane-dev-application-token"));
        configuration.setHideWelcomeScreen(true);
    });
}

HeadlessClient::~HeadlessClient()
{
    // As the program ends: the event loop's end stops the worker thread, then the installers'
    // pool drains before the members go.
    QTimer::singleShot(0, m_app.get(), &QCoreApplication::quit);
    m_app->exec();
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone(-1);
    m_app.reset();
    shutDownPlatformLibrary();
}

void HeadlessClient::onWorker(const std::function<void()>& step)
{
    // The orchestrator is one of the worker's objects; any of them would do.
    QMetaObject::invokeMethod(&m_app->deploymentOrchestrator(), step, Qt::BlockingQueuedConnection);
}

bool HeadlessClient::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool HeadlessClient::signIn(const QString& username, const QString& password)
{
    ILogIn& logIn = m_app->accountLogIn();
    onWorker([&] { logIn.logIn(username, password); });
    const LogInModel& model = m_app->accountLogInModel();
    return waitFor([&] { return model.authenticationState() == LogInModel::authenticated || !model.error().isEmpty(); })
        && model.authenticationState() == LogInModel::authenticated;
}

std::optional<DownloadListModel::Download> HeadlessClient::row(const DownloadListModel& list, const QString& upid)
{
    for (const DownloadListModel::Download& download : list.rows())
        if (download.upid == upid)
            return download;
    return std::nullopt;
}

std::optional<DownloadListModel::Download> HeadlessClient::waitForRow(const DownloadListModel& list, const QString& upid,
    int status, int timeoutMs)
{
    waitFor([&] {
        const auto found = row(list, upid);
        return found && found->status == status;
    },
        timeoutMs);
    return row(list, upid);
}

void HeadlessClient::deploy(const commons::DownloadID& id)
{
    DeploymentOrchestrator& orchestrator = m_app->deploymentOrchestrator();
    onWorker([&orchestrator, id] { orchestrator.deploy(id); });
}

} // namespace zel::cloud::client::test

namespace zel::cloud::client::test {

QObject* HeadlessClient::backend(const char* name)
{
    MainWindow* window = m_app->mainWindow();
    return window ? window->backend().value(QString::fromLatin1(name)).value<QObject*>() : nullptr;
}

bool HeadlessClient::call(const char* object, const char* slot, const QVariantList& arguments)
{
    QObject* target = backend(object);
    if (!target || arguments.size() > 5)
        return false;
    // By name and argument types, as QML finds a slot.
    QGenericArgument given[5];
    QByteArray signature = QByteArray(slot) + '(';
    for (int i = 0; i < arguments.size(); ++i) {
        signature += (i ? "," : "") + QByteArray(arguments[i].typeName());
        given[i] = QGenericArgument(arguments[i].typeName(), arguments[i].constData());
    }
    signature += ')';
    if (target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature.constData())) < 0)
        return false;
    return QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, given[0], given[1], given[2], given[3], given[4]);
}

bool HeadlessClient::signInThroughView(const QString& username, const QString& password)
{
    if (!call("login", "login", {username, password}))
        return false;
    QObject* login = backend("login");
    return waitFor([&] {
        return login->property("authenticationState").toInt() == LogInViewModel::Authenticated
            || !login->property("error").toString().isEmpty();
    }) && login->property("authenticationState").toInt() == LogInViewModel::Authenticated;
}

QVariant HeadlessClient::role(const DownloadListModel& list, const QString& upid, const char* roleName)
{
    const int role = list.roleNames().key(QByteArray(roleName), -1);
    for (int i = 0; i < list.rowCount(); ++i) {
        const QModelIndex index = list.index(i, 0);
        if (list.data(index, DownloadListModel::UpidRole).toString() == upid)
            return list.data(index, role);
    }
    return {};
}

} // namespace zel::cloud::client::test
