#pragma once

#include "ProductInstallation.h"

#include <QObject>

namespace zel::cloud::client {

// The installations of products, running and done, by product.
class ProductInstallationsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A copy of the product's record, or the default record when there is none. Any thread.
    virtual ProductInstallation installation(const commons::UPID& upid) const = 0;

signals:
    void changed(const zel::commons::UPID& upid, const zel::cloud::client::ProductInstallation& before,
        const zel::cloud::client::ProductInstallation& after);
};

} // namespace zel::cloud::client
