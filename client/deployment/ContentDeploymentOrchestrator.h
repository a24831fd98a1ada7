#pragma once

#include <QObject>
#include "commons/UPID.h"
#include "LogMessage.h"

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

public slots:
    // Registers the library in the folder for the product. Lives on the worker thread.
    virtual void installLibraryByUpid(const zel::commons::UPID& upid, const QString& path)
    {
        Q_UNUSED(upid)
        Q_UNUSED(path)
    }

signals:
    void logStateChanged(const zel::cloud::client::LogMessage& message);
};

} // namespace zel::cloud::client
