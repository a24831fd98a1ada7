#pragma once

#include "Error.h"
#include "InstallableArtifact.h"

#include <QObject>

namespace zel::cloud::client {
class IEasyPAL;
class LogModel;
}

namespace zel::cloud::client {

// Installs content libraries.
class ContentInstallation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void enqueued(const InstallableArtifact& artifact);
    void started(const InstallableArtifact& artifact);
    void succeeded(const InstallableArtifact& artifact, bool isReinstall = false);
    void failed(const InstallableArtifact& artifact, const Error& error,
        bool isReinstall = false);
};

} // namespace zel::cloud::client
