#pragma once

#include <QObject>

namespace zel::cloud::client {
class VelmoApi;
}

namespace zel::cloud::client {

// Fetches the resources of all products.
class ProductResourcesRetrieval : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRefreshing() const = 0;

public slots:
    virtual void start() = 0;

signals:
    void refreshingChanged(bool refreshing);
};

} // namespace zel::cloud::client
