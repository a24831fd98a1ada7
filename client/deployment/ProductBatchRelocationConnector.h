#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductBatchRelocationViewModel;
class ProductRelocationModel;
}

namespace zel::cloud::client {

// Joins the batch-relocation view model to the relocation model. Until its own issue lands it connects nothing.
class ProductBatchRelocationConnector : public QObject {
    Q_OBJECT
public:
    ProductBatchRelocationConnector(ProductBatchRelocationViewModel&, ProductRelocationModel&) {}
};

} // namespace zel::cloud::client
