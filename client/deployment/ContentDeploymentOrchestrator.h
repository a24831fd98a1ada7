#pragma once

#include <QObject>
#include "views/LogMessage.h"

namespace zel::cloud::client {
class IEasyPAL;
class ContentInstallation;
class InstalledProductsScan;
class ProductInstallationsModel;
class OwnedProductsModel;
}

namespace zel::cloud::client {

// Deploys content libraries.
class ContentDeploymentOrchestrator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void logStateChanged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
