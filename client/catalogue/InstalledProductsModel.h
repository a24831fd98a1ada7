#pragma once

#include "InstalledProductsList.h"

#include <QObject>
#include <QReadWriteLock>

namespace zel::cloud::client {

// The products installed on this computer, as the last scan found them. Readable from any thread.
class InstalledProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    InstalledProductsList products() const
    {
        QReadLocker lock(&m_lock);
        return m_products;
    }
    // Whether a scan has delivered its list yet.
    bool isKnown() const
    {
        QReadLocker lock(&m_lock);
        return m_known;
    }

public slots:
    void setProducts(const zel::cloud::client::InstalledProductsList& products)
    {
        {
            QWriteLocker lock(&m_lock);
            m_products = products;
            m_known = true;
        }
        emit productsChanged(products);
    }

signals:
    void productsChanged(const zel::cloud::client::InstalledProductsList& products);

private:
    mutable QReadWriteLock m_lock;
    InstalledProductsList m_products;
    bool m_known = false;
};

} // namespace zel::cloud::client
