#pragma once

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <memory>

namespace zel::cloud::client {
class TelemetryTROVA;
class TemporaryWorkingDirectory;
} // namespace zel::cloud::client

namespace zel::cloud::client::selfupdatehelper {

class InstallationEventLogger;
class MainWindow;
class RealInstallation;
class RealWaitForProcess;

// The updater: waits for the client's process to end (inside the constructor, before the event
// loop and the window), installs the new version, deletes its installer and starts the client
// again. Arguments: <pid> <installerPath> <installPath> <packageVersion>, the id already checked.
class HelperApplication : public QGuiApplication {
    Q_OBJECT
    Q_PROPERTY(bool canBeClosed READ canBeClosed WRITE setCanBeClosed NOTIFY canBeClosedChanged)

public:
    // `waitPause`: the pause between two checks of the client's process.
    HelperApplication(int& argc, char** argv, std::chrono::milliseconds waitPause = std::chrono::seconds(1));
    ~HelperApplication() override;

    bool canBeClosed() const { return m_canBeClosed.load(); }
    void setCanBeClosed(bool canBeClosed);

    MainWindow* window() const { return m_window.get(); }
    RealInstallation* installation() const { return m_installation.get(); }

signals:
    void canBeClosedChanged(bool canBeClosed);

protected:
    bool event(QEvent* event) override;

private slots:
    void showWindow();
    void startClientAndQuit();

private:
    void allowClosing();

    std::unique_ptr<TemporaryWorkingDirectory> m_workingDirectory;
    std::unique_ptr<RealInstallation> m_installation;
    std::unique_ptr<RealWaitForProcess> m_waitForProcess;
    std::unique_ptr<MainWindow> m_window;
    QString m_installPath;
    std::atomic<bool> m_canBeClosed{false};
    std::unique_ptr<TelemetryTROVA> m_telemetry;
    std::unique_ptr<InstallationEventLogger> m_eventLogger;
};

} // namespace zel::cloud::client::selfupdatehelper
