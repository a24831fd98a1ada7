#pragma once

#include "InstallerManagerSignals.h"

#include <QList>

namespace zel::cloud::client {

// Installs artifacts one at a time from a queue.
class InstallerManager : public InstallerManagerSignals {
    Q_OBJECT
public:
    using InstallerManagerSignals::InstallerManagerSignals;

    // 1 while the queue is processed (the close guard waits for 0).
    virtual int processingState() const = 0;

public slots:
    virtual void enqueue(const QList<zel::cloud::client::InstallableArtifact>& artifacts) = 0;
};

} // namespace zel::cloud::client
