#pragma once

#include "commons/UPID.h"

#include <QObject>
#include <QVector>

namespace zel::cloud::client {
class ProductDownloadsModel;
class InstalledProductsModel;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// The products worth showing, from downloads, installed products and installations.
class RelevantProductsModel : public QObject {
    Q_OBJECT
public:
    // One product: its flag and its value (the download kind: 1 full product, 2 update, 3 player).
    struct Entry {
        commons::UPID upid;
        qint32 flag = 0;
        qint32 value = 0;
    };
    using Entries = QVector<Entry>;

    using QObject::QObject;

    // Relevant products that are not installed; the flag is 0 for every entry.
    virtual Entries notInstalled() const { return {}; }
    // Installed products with an update; the flag is 1, or 0 when a stored folder of the product is broken.
    virtual Entries updatable() const { return {}; }

public slots:
    virtual void reset() = 0;

signals:
    void relevantProductsChanged();
};

} // namespace zel::cloud::client
