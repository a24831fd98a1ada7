#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductResourcesRetrieval;
class LogInModel;
class ProductInfoDownload;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductResourcesRetrievalConnector : public QObject {
    Q_OBJECT
public:
    ProductResourcesRetrievalConnector(ProductResourcesRetrieval&, LogInModel&, ProductInfoDownload&) {}
};

} // namespace zel::cloud::client
