#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductRelocationModel;
class LogModel;
class InstalledProductsScan;
class InstalledProductsModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductRelocationModelConnector : public QObject {
    Q_OBJECT
public:
    ProductRelocationModelConnector(ProductRelocationModel&, LogModel&, InstalledProductsScan&, InstalledProductsModel&) {}
};

} // namespace zel::cloud::client
