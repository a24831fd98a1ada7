#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductInstallationsModel;
class InstallerManager;
}

namespace zel::cloud::client {

// Keeps the installation records in step with the installer queue's signals; it owns nothing.
class ProductInstallationConnector : public QObject {
    Q_OBJECT
public:
    ProductInstallationConnector(ProductInstallationsModel& installations, InstallerManager& installer,
        QObject* parent = nullptr);
};

} // namespace zel::cloud::client
