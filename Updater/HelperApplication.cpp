#include "HelperApplication.h"

#include "CommandLine.h"
#include "HelperViewModel.h"
#include "MainWindow.h"
#include "RealInstallation.h"
#include "RealWaitForProcess.h"
#include "TelemetryInstallationEventLogger.h"
#include "UpdaterInstallation.h"
#include "Version.h"

#include "GlobalTelemetry.h"
#include "TelemetryTROVA.h"
#include "oslayer/ChildProcess.h"
#include "TemporaryWorkingDirectory.h"
#include "trova/internal/StartOptions.h"

#include <QDebug>
#include <QThread>

namespace zel::cloud::client::selfupdatehelper {

namespace {

constexpr int kWindowWidth = 450;
constexpr int kWindowHeight = 165;
constexpr qint32 kSourceVelmoApi = 1;

QString argument(const QStringList& arguments, int index)
{
    return index < arguments.size() ? arguments.at(index) : QString();
}

} // namespace

HelperApplication::HelperApplication(int& argc, char** argv, std::chrono::milliseconds waitPause)
    : QGuiApplication(argc, argv)
{
    const QStringList arguments = QCoreApplication::arguments();
    m_workingDirectory = std::make_unique<TemporaryWorkingDirectory>(QStringLiteral(".velmora.upsh.tmp"));
    const auto configuration = updaterInstallerConfiguration(argument(arguments, 2), m_workingDirectory->path());

    // The logger is made after the telemetry below; both steps only keep its address until then.
    auto eventLogger = std::make_unique<TelemetryInstallationEventLogger<QElapsedTimer>>();
    m_installation = std::make_unique<RealInstallation>(configuration, eventLogger.get());
    m_waitForProcess = std::make_unique<RealWaitForProcess>(
        parseProcessId(argument(arguments, 1)).value_or(0), eventLogger.get(), waitPause);

    // The view model connects first, so its handlers run before the application's own.
    m_window = std::make_unique<MainWindow>(m_installation.get(), m_waitForProcess.get());
    m_installPath = argument(arguments, 3);
    // Upshift runs only for seconds, across the client's end: its start time is wall-clock time.
    zel::trova::StartOptions telemetryOptions = zel::trova::startOptions();
    telemetryOptions.startTimeFromSystemClock = true;
    zel::trova::setStartOptions(telemetryOptions);
    m_telemetry = std::make_unique<TelemetryTROVA>(kUpshiftVersion, InstallationForm::Upshift);
    m_eventLogger = std::move(eventLogger);

    m_window->setSource(QUrl(QStringLiteral("qrc:///main.qml")));
    m_window->setMinimumSize(QSize(kWindowWidth, kWindowHeight));
    m_window->setMaximumSize(QSize(kWindowWidth, kWindowHeight));

    connect(m_waitForProcess.get(), &WaitForProcess::finished, this, &HelperApplication::showWindow);
    connect(m_waitForProcess.get(), &WaitForProcess::succeeded, m_installation.get(), &Installation::start);
    connect(m_waitForProcess.get(), &WaitForProcess::failed, this, &HelperApplication::allowClosing);
    connect(m_installation.get(), &Installation::failed, this, &HelperApplication::allowClosing);
    connect(m_installation.get(), &Installation::succeeded, this, &HelperApplication::startClientAndQuit);

    GlobalTelemetry::instance().setTelemetry(m_telemetry.get());
    m_eventLogger->setPackageInfo(QStringLiteral("Orvane"), argument(arguments, 4), kSourceVelmoApi);

    m_waitForProcess->start();
}

HelperApplication::~HelperApplication()
{
    // The worker still deletes the installer after reporting its success.
    m_installation->waitForWorker();
    QThread::msleep(10);
    GlobalTelemetry::instance().setTelemetry(nullptr);
    // The members go in reverse order: the logger, the telemetry (which flushes), the window, the
    // wait, the installation and last the working folder.
}

void HelperApplication::setCanBeClosed(bool canBeClosed)
{
    if (m_canBeClosed.exchange(canBeClosed) != canBeClosed)
        emit canBeClosedChanged(canBeClosed);
}

void HelperApplication::allowClosing()
{
    setCanBeClosed(true);
}

bool HelperApplication::event(QEvent* event)
{
    guardClose(event);
    return QGuiApplication::event(event);
}

void HelperApplication::showWindow()
{
    m_window->show();
}

void HelperApplication::startClientAndQuit()
{
    qDebug() << "Starting Orvane...";
    // Started detached and without arguments, from the install folder the client named.
    if (zel::os::startDetached(zel::os::ChildStart(m_installPath.toStdString() + "/Orvane")) == 0) {
        QCoreApplication::exit(0);
        return;
    }
    qDebug() << "Failed to start Orvane";
    allowClosing();
    m_window->viewModel()->showClientStartFailure();
}

} // namespace zel::cloud::client::selfupdatehelper
