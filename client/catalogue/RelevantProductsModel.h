#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
class InstalledProductsModel;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// The products worth showing, from downloads, installed products and installations.
class RelevantProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void reset() = 0;
};

} // namespace zel::cloud::client
