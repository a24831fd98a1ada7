#pragma once

#include <QObject>

namespace zel::cloud::client {
class DeployableProductsAvailableCheck;
class DeployableProductsAvailableViewModel;
}

namespace zel::cloud::client {

// Tells the view model whether products can be installed or updated. Until its own issue lands it connects nothing.
class DeployableProductsAvailableViewModelConnector : public QObject {
    Q_OBJECT
public:
    DeployableProductsAvailableViewModelConnector(DeployableProductsAvailableViewModel&, DeployableProductsAvailableCheck&) {}
};

} // namespace zel::cloud::client
