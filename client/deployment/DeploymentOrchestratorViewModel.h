/*
 * Takes deployment requests from the views as slots and passes them on as signals. The two
 * deploy-all slots forward directly, while the others parse their identifier texts first. It keeps
 * no state of its own, so each request stands alone.
 */
#pragma once

#include "commons/DownloadID.h"
#include "commons/UPID.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The views' deployment requests, turned from texts into typed signals.
class DeploymentOrchestratorViewModel : public QObject {
    Q_OBJECT
public:
    explicit DeploymentOrchestratorViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

public slots:
    void deploy(const QString& downloadId, const QString& upid, bool isReinstall);
    void deployAllFromNotInstalled() { emit deployAllFromNotInstalledRequested(); }
    void deployAllFromAvailableUpdates() { emit deployAllFromAvailableUpdatesRequested(); }
    void pause(const QString& upid);
    void cancel(const QString& upid);

signals:
    void deployRequested(zel::commons::DownloadID downloadID);
    void deployAllFromNotInstalledRequested();
    void deployAllFromAvailableUpdatesRequested();
    void pauseRequested(zel::commons::UPID upid);
    void cancelRequested(zel::commons::UPID upid);
    // Follows deployRequested within the same deploy call, and is sent for false as well, so an
    // earlier flag can be overwritten.
    void reinstallModelUpdateRequested(zel::commons::UPID upid, bool isReinstall);
};

} // namespace zel::cloud::client
