#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductInfoDownload;
class SelfUpdateCheck;
class InstalledProductsScan;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ProductInfoDownloadConnector : public QObject {
    Q_OBJECT
public:
    ProductInfoDownloadConnector(ProductInfoDownload&, SelfUpdateCheck&, InstalledProductsScan&) {}
};

} // namespace zel::cloud::client
