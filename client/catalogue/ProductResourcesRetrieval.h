#pragma once

#include "ProductResource.h"

#include <QMetaType>
#include <QObject>
#include <QUrl>
#include <QVector>

#include <map>

namespace zel::cloud::client {
class VelmoApi;
}

namespace zel::cloud::client {

// The resources of every product, by product.
class ProductResourceMap : public std::map<commons::UPID, QVector<ProductResource>> {
};

// Fetches the resources of all products.
class ProductResourcesRetrieval : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRefreshing() const = 0;
    // The address of the service the resources' paths are relative to.
    virtual QUrl serviceUrl() const { return {}; }

public slots:
    virtual void start() = 0;

signals:
    void refreshingChanged(bool refreshing);
    void resourcesRetrieved(const zel::cloud::client::ProductResourceMap& resources);
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::ProductResourceMap)
