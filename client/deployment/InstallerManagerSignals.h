#pragma once

#include "Error.h"
#include "InstallableArtifact.h"

#include <QObject>

namespace zel::cloud::client {

// What every installer manager reports.
class InstallerManagerSignals : public QObject {
    Q_OBJECT
public:
    enum InstallStatus {};
    Q_ENUM(InstallStatus)
    using QObject::QObject;

signals:
    void enqueued(const InstallableArtifact& artifact);
    void started(const InstallableArtifact& artifact);
    void succeeded(const InstallableArtifact& artifact, bool isReinstall);
    void failed(const InstallableArtifact& artifact, const Error& error,
        bool isReinstall = false);
};

} // namespace zel::cloud::client
