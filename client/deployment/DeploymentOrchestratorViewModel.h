#pragma once

#include "commons/DownloadID.h"
#include "commons/UPID.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// What the views ask of the deployment of downloads and installations ("backend.downloader").
// The views hand identifiers as texts; a text that does not parse is logged and nothing is sent,
// since the parser's exception would end the process from a slot.
class DeploymentOrchestratorViewModel : public QObject {
    Q_OBJECT
public:
    explicit DeploymentOrchestratorViewModel(QObject* parent = nullptr) : QObject(parent) {}

public slots:
    void deploy(const QString& downloadId, const QString& upid, bool isReinstall);
    void deployAllFromNotInstalled() { emit deployAllFromNotInstalledRequested(); }
    void deployAllFromAvailableUpdates() { emit deployAllFromAvailableUpdatesRequested(); }
    void pause(const QString& upid);
    void cancel(const QString& upid);

signals:
    void deployRequested(zel::commons::DownloadID downloadId);
    void reinstallModelUpdateRequested(zel::commons::UPID upid, bool isReinstall);
    void deployAllFromNotInstalledRequested();
    void deployAllFromAvailableUpdatesRequested();
    void pauseRequested(zel::commons::UPID upid);
    void cancelRequested(zel::commons::UPID upid);
};

} // namespace zel::cloud::client
