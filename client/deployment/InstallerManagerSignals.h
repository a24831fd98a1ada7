#pragma once

#include "Error.h"
#include "InstallableArtifact.h"

#include <QObject>

namespace zel::cloud::client {

// What every installer manager reports. The queue emits from a pool thread: receivers get the
// signals queued on their own threads.
class InstallerManagerSignals : public QObject {
    Q_OBJECT
public:
    enum InstallStatus {
    };
    Q_ENUM(InstallStatus)
    using QObject::QObject;

signals:
    void enqueued(const zel::cloud::client::InstallableArtifact& artifact);
    void started(const zel::cloud::client::InstallableArtifact& artifact);
    // 0.0 before the setup program starts, 1.0 after it ended with a success code.
    void progress(const zel::cloud::client::InstallableArtifact& artifact, float percentage);
    void succeeded(const zel::cloud::client::InstallableArtifact& artifact, bool isReinstall);
    void failed(const zel::cloud::client::InstallableArtifact& artifact, const zel::cloud::client::Error& error,
        bool isReinstall = false);
    // Once at the end of a queue run in which an installation asked for a restart.
    void restartRequired();
};

} // namespace zel::cloud::client
