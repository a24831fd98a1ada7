#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
class DownloadScheduler;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductDownloadConnector : public QObject {
    Q_OBJECT
public:
    ProductDownloadConnector(ProductDownloadsModel&, DownloadScheduler&) {}
};

} // namespace zel::cloud::client
