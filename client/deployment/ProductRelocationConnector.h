#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductRelocationModel;
class ProductRelocationViewModel;
}

namespace zel::cloud::client {

// Joins the relocation view model to the relocation model. Until its own issue lands it connects nothing.
class ProductRelocationConnector : public QObject {
    Q_OBJECT
public:
    ProductRelocationConnector(ProductRelocationViewModel&, ProductRelocationModel&) {}
};

} // namespace zel::cloud::client
