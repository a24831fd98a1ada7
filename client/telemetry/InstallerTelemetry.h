#pragma once

#include "InstallableArtifact.h"
#include "InstallationEventLogger.h"
#include "ItemAttributes.h"

#include <QObject>

namespace zel::cloud::client {

// Turns the four signals of an installer (the installer manager or the content installation) into
// installation events. Owns nothing; its mappings run on its own thread, one after the other.
template <class Installation>
class InstallerTelemetry : public QObject {
public:
    InstallerTelemetry(Installation& installation, InstallationEventLogger& logger)
        : m_logger(&logger)
    {
        connect(&installation, &Installation::enqueued, this,
            [this](const InstallableArtifact& artifact) { reportItem(*m_logger, ItemAttributes::of(artifact), false, 1); });
        connect(&installation, &Installation::started, this,
            [this](const InstallableArtifact& artifact) { reportItem(*m_logger, ItemAttributes::of(artifact), false, 2); });
        connect(&installation, &Installation::succeeded, this, [this](const InstallableArtifact& artifact, bool isReinstall) {
            reportItem(*m_logger, ItemAttributes::of(artifact), isReinstall, 3);
        });
        connect(&installation, &Installation::failed, this,
            [this](const InstallableArtifact& artifact, const Error& error, bool isReinstall) {
                reportItem(*m_logger, ItemAttributes::of(artifact), isReinstall, 4, failureText(error));
            });
    }

private:
    InstallationEventLogger* m_logger;
};

} // namespace zel::cloud::client
