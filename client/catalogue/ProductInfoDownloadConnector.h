#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductInfoDownload;
class SelfUpdateCheck;
class InstalledProductsScan;
}

namespace zel::cloud::client {

// Starts the product-info download once the client knows it stays (the self-update check found it
// current or could not tell), and rescans the installed products whenever a new file arrived.
class ProductInfoDownloadConnector : public QObject {
    Q_OBJECT
public:
    ProductInfoDownloadConnector(ProductInfoDownload& download, SelfUpdateCheck& selfUpdateCheck, InstalledProductsScan& scan);
};

} // namespace zel::cloud::client
