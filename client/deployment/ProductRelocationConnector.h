#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductRelocationModel;
class ProductRelocationViewModel;
}

namespace zel::cloud::client {

// Hands the relocation dialog's request to the model and answers its folder checks at once.
class ProductRelocationConnector : public QObject {
    Q_OBJECT
public:
    ProductRelocationConnector(ProductRelocationViewModel& viewModel, ProductRelocationModel& model);
};

} // namespace zel::cloud::client
