#pragma once

#include "Installation.h"
#include "WaitForProcess.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client::selfupdatehelper {

// What the updater's view shows ("helper" in QML): the installation's progress, the error text
// (rich text with a link to the product page) and whether a retry is offered. GUI thread only;
// the installation's changes arrive queued.
class HelperViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool canBeRetried READ canBeRetried NOTIFY canBeRetriedChanged)

public:
    // Neither step is owned.
    HelperViewModel(Installation* installation, WaitForProcess* waitForProcess, QObject* parent = nullptr);

    float progress() const { return m_progress; }
    QString error() const { return m_error; }
    bool canBeRetried() const { return m_canBeRetried; }

    // The client could not be started again: the restart message, only Close, and Close ends the
    // program with 1.
    void showClientStartFailure();

    static QString retryMessage();
    static QString restartMessage();

public slots:
    void retry();
    void close();

signals:
    void progressChanged(float progress);
    void errorChanged(const QString& error);
    void canBeRetriedChanged(bool canBeRetried);

private slots:
    void syncWaitForProcessStatus(zel::cloud::client::selfupdatehelper::WaitForProcess::Status status);
    void syncInstallationStatus(zel::cloud::client::selfupdatehelper::Installation::Status status);
    void syncInstallationProgress(float progress);

private:
    void setProgress(float progress);
    void setError(const QString& error);
    void setCanBeRetried(bool canBeRetried);

    Installation* m_installation;
    float m_progress = 0.0f;
    QString m_error;
    bool m_canBeRetried = false;
    int m_exitCode = 0;
};

} // namespace zel::cloud::client::selfupdatehelper
