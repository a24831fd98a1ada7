#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductRelocationModel;
class LogModel;
class InstalledProductsScan;
class InstalledProductsModel;
}

namespace zel::cloud::client {

// Shows failed relocations to the user, rescans after successful ones and keeps the model's list of
// relocatable products in step with the installed products.
class ProductRelocationModelConnector : public QObject {
    Q_OBJECT
public:
    ProductRelocationModelConnector(ProductRelocationModel& model, LogModel& logModel, InstalledProductsScan& scan,
        InstalledProductsModel& installedProducts);
};

} // namespace zel::cloud::client
