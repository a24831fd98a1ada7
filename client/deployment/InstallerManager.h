#pragma once

#include "InstallerManagerSignals.h"
#include <QString>

namespace zel::cloud::client {
class IEasyPAL;
class Configuration;
class ProductReinstallationModel;
}

namespace zel::cloud::client {

// Runs the queue of installers.
// processingState() is 1 while the queue is processed.
class InstallerManager : public InstallerManagerSignals {
    Q_OBJECT
public:
    using InstallerManagerSignals::InstallerManagerSignals;
    virtual int processingState() const = 0;
};

} // namespace zel::cloud::client
