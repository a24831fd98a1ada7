#pragma once

#include "ProductResourcesRetrieval.h"
#include "ProductsList.h"

#include <QUrl>

#include <QObject>
#include <QReadWriteLock>

namespace zel::cloud::client {
class IEasyPAL;
}

namespace zel::cloud::client {

// The display data of every product the engine knows: names, company, vendor, website, player,
// bundle membership and whether another maker made it. Readable from any thread.
class ProductsModel : public QObject {
    Q_OBJECT
public:
    explicit ProductsModel(IEasyPAL& easyPal);

    ProductsList products() const;
    // The service's resources of the products, and the service address their paths are relative to.
    ProductResourceMap resources() const;
    QUrl serviceUrl() const;

public slots:
    // Reads the engine's products again.
    void refresh();
    void setResources(const zel::cloud::client::ProductResourceMap& resources, const QUrl& serviceUrl);

signals:
    void productsChanged(const zel::cloud::client::ProductsList& products);

private:
    IEasyPAL& m_easyPal;
    mutable QReadWriteLock m_lock;
    ProductsList m_products;
    ProductResourceMap m_resources;
    QUrl m_serviceUrl;
};

} // namespace zel::cloud::client
