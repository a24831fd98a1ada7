#include "MainWindowParts.h"

#include "startup/TypeRegistrations.h"

namespace zel::cloud::client::test {

const QList<QByteArray>& CountedList::roles()
{
    static const QList<QByteArray> names = {"name", "status", "version", "installedVersion", "totalBytes",
        "downloadBytes", "remainingSeconds", "remainingBytes", "progress", "deploymentSource", "localInstallMediaName",
        "failureReason", "company", "vendor", "website", "bundleName", "listIcon", "listIconHiRes", "cardIcon",
        "cardIconHiRes", "headerImage", "headerImageHiRes", "headerBackgroundColor", "descriptionShort", "isPlayer",
        "upid", "downloadID", "contentDir", "installDir", "installDirVst", "installDirVst64", "contentDirBroken",
        "installDirBroken", "installDirVstBroken", "installDirVst64Broken", "artifactAvailable", "productIsImportable"};
    return names;
}

QHash<int, QByteArray> CountedList::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles().size(); ++i)
        names.insert(i == 0 ? int(Qt::DisplayRole) : int(Qt::UserRole) + i, roles()[i]);
    return names;
}

QVariant CountedList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int position = role == Qt::DisplayRole ? 0 : role - Qt::UserRole;
    if (position < 0 || position >= roles().size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(roles()[position]));
}

void CountedList::setRows(const QVector<QVariantMap>& rows)
{
    if (!m_rows.isEmpty()) {
        beginRemoveRows({}, 0, m_rows.size() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, 0, rows.size() - 1);
        m_rows = rows;
        endInsertRows();
    }
    emit countChanged();
}

void CountedList::change(int row, const QVariantMap& values)
{
    QVector<int> changed;
    for (auto it = values.begin(); it != values.end(); ++it) {
        m_rows[row].insert(it.key(), it.value());
        const int position = roles().indexOf(it.key().toLatin1());
        changed << (position == 0 ? int(Qt::DisplayRole) : int(Qt::UserRole) + position);
    }
    emit dataChanged(index(row), index(row), changed);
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
