#pragma once

#include <QObject>

namespace zel::cloud::client {

// What every installer manager reports.
class InstallerManagerSignals : public QObject {
    Q_OBJECT
public:
    enum InstallStatus {};
    Q_ENUM(InstallStatus)
    using QObject::QObject;
};

} // namespace zel::cloud::client
