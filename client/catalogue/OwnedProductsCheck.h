#pragma once

#include "commons/UPID.h"

#include <QMetaType>
#include <QObject>
#include <QVector>

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
}

namespace zel::cloud::client {

// Product identifiers as one value for queued signals.
class OwnedUpids : public QVector<commons::UPID> {
public:
    using QVector<commons::UPID>::QVector;
};

// Finds the products the account owns.
class OwnedProductsCheck : public QObject {
    Q_OBJECT
public:
    enum Status {
        Unknown = 0,
        Success = 1,
        Failure = 2
    };
    Q_ENUM(Status)
    using QObject::QObject;
    virtual bool isRefreshing() const = 0;

public slots:
    // Asks again; nothing for checks that do not ask anyone.
    virtual void start() {}
    // Forgets what was found (the user signed out).
    virtual void reset() {}

signals:
    void refreshingChanged(bool refreshing);
    // The products found (as the check knows them, bundles not expanded); empty after a reset.
    void ownedProductsFound(const zel::cloud::client::OwnedUpids& products);
    void finished(zel::cloud::client::OwnedProductsCheck::Status status);
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::OwnedUpids)
