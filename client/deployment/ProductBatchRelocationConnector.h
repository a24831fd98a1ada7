#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductBatchRelocationViewModel;
class ProductRelocationModel;
}

namespace zel::cloud::client {

// Joins the batch relocation dialog to the model: the base folder's check, the run and its outcome.
class ProductBatchRelocationConnector : public QObject {
    Q_OBJECT
public:
    ProductBatchRelocationConnector(ProductBatchRelocationViewModel& viewModel, ProductRelocationModel& model);
};

} // namespace zel::cloud::client
