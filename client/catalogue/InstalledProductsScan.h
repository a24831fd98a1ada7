#pragma once

#include "InstalledProductsList.h"

#include "commons/UPID.h"

#include <QObject>

namespace zel::cloud::client {
class PAL;
class IEasyPAL;
}

namespace zel::cloud::client {

// Scans the installed products through the engine. One scan runs at a time; asking for another
// while one runs only notes it as pending.
class InstalledProductsScan : public QObject {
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
    // A copy of the installed products of the last scan; readable from any thread.
    virtual InstalledProductsList installedProducts() const = 0;

public slots:
    // A scan of every product (after loading the product information).
    virtual void refresh() = 0;
    virtual void scanProduct(const zel::commons::UPID& upid) = 0;

signals:
    void refreshingChanged(bool refreshing);
    // At the end of every scan, single-product or full.
    void finished(zel::cloud::client::InstalledProductsScan::Status status);
};

} // namespace zel::cloud::client
