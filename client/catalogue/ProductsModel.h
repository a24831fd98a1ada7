#pragma once

#include "ProductsList.h"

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

public slots:
    // Reads the engine's products again.
    void refresh();

signals:
    void productsChanged(const zel::cloud::client::ProductsList& products);

private:
    IEasyPAL& m_easyPal;
    mutable QReadWriteLock m_lock;
    ProductsList m_products;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductsList)
