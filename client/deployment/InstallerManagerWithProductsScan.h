#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstallerManager;
class InstalledProductsScan;
class ProductReinstallationModel;
}

namespace zel::cloud::client {

// Runs installations and rescans the installed products after them.
class InstallerManagerWithProductsScan : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
