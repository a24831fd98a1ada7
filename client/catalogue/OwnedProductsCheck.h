#pragma once

#include <QObject>

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
}

namespace zel::cloud::client {

// Finds the products the account owns.
class OwnedProductsCheck : public QObject {
    Q_OBJECT
public:
    enum Status {};
    Q_ENUM(Status)
    using QObject::QObject;
    virtual bool isRefreshing() const = 0;

signals:
    void refreshingChanged(bool refreshing);
};

} // namespace zel::cloud::client
