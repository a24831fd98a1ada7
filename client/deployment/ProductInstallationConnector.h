#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductInstallationsModel;
class InstallerManager;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductInstallationConnector : public QObject {
    Q_OBJECT
public:
    ProductInstallationConnector(ProductInstallationsModel&, InstallerManager&) {}
};

} // namespace zel::cloud::client
