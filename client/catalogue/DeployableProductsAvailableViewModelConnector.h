#pragma once

#include <QObject>

namespace zel::cloud::client {
class DeployableProductsAvailableCheck;
class DeployableProductsAvailableViewModel;
}

namespace zel::cloud::client {

// Tells the view model whether products can be installed or updated.
class DeployableProductsAvailableViewModelConnector : public QObject {
    Q_OBJECT
public:
    DeployableProductsAvailableViewModelConnector(DeployableProductsAvailableViewModel& viewModel, DeployableProductsAvailableCheck& check);
};

} // namespace zel::cloud::client
