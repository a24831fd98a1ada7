#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// One step of bringing a product onto the computer, as the updater reports it.
struct InstallationEvent {
    qint32 phase = 0; // 1 download check, 2 download, 3 installation preparation, 4 installation
    qint32 state = 0; // 1 queued, 2 started, 3 succeeded, 4 failed
    double secondsSincePhaseStarted = 0.0;
    QString failureReason;
    QString packageName;
    QString packageVersion;
    qint32 installerType = 0; // 1 full product, 2 update, 3 content
    quint32 installerSizeMiB = 0;
    qint32 source = 0;          // 1 the account service, 2 install media
    qint32 downloadBackend = 0; // 1 the engine, 2 the download program
};

} // namespace zel::cloud::client
