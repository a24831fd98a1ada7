#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// Tells whether products or updates wait to be deployed.
class DeployableProductsAvailableCheck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void deployableFullProductsFound(bool found);
    void deployableUpdatesFound(bool found);
};

} // namespace zel::cloud::client
