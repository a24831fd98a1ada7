#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductResourcesRetrieval;
class LogInModel;
class ProductInfoDownload;
}

namespace zel::cloud::client {

// Fetches the product resources when the user becomes signed in and, while signed in, whenever a
// new product-info file arrived.
class ProductResourcesRetrievalConnector : public QObject {
    Q_OBJECT
public:
    ProductResourcesRetrievalConnector(ProductResourcesRetrieval& resources, LogInModel& logIn, ProductInfoDownload& productInfo);
};

} // namespace zel::cloud::client
