#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// Tells whether products or updates wait to be deployed, each time the answer changes.
class DeployableProductsAvailableCheck : public QObject {
    Q_OBJECT
public:
    explicit DeployableProductsAvailableCheck(ProductDownloadsModel& downloads);

    bool fullProductsFound() const { return m_fullProducts; }
    bool updatesFound() const { return m_updates; }

public slots:
    // The deployable rows of the full-products and the updates list, as the lists were last built.
    void update(int deployableFullProducts, int deployableUpdates);

signals:
    void deployableFullProductsFound(bool found);
    void deployableUpdatesFound(bool found);

private:
    bool m_fullProducts = false;
    bool m_updates = false;
};

} // namespace zel::cloud::client
