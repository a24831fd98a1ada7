#pragma once

#include "commons/UPID.h"

#include <engine/EngineApi.h>

#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QVector>

namespace zel::cloud::client {

// One owned product with the engine's product number (0 while the engine does not know it).
struct OwnedProduct {
    commons::UPID upid;
    ZEL::PA::SNPID snpid{};
};

class OwnedProductList : public QVector<OwnedProduct> {
public:
    using QVector<OwnedProduct>::QVector;
};

// The products the account owns, from every owned-products check, bundles expanded. Readable from
// any thread.
class OwnedProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    OwnedProductList products() const;
    bool owns(const commons::UPID& upid) const;
    // The product number of an owned product; 0 for a product not owned or not known to the engine.
    ZEL::PA::SNPID snpid(const commons::UPID& upid) const;
    // Whether any check has answered since the start or the last clear.
    bool isKnown() const;

public slots:
    void setProducts(const zel::cloud::client::OwnedProductList& products);
    void clear();

signals:
    void ownedProductsChanged();

private:
    mutable QReadWriteLock m_lock;
    OwnedProductList m_products;
    bool m_known = false;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::OwnedProductList)
