#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstalledProductsScan;
class SelfUpdateCheck;
class InstalledProductsModel;
}

namespace zel::cloud::client {

// Hands every scan's list to the installed-products model, and starts the first scan once the
// self-update check has found the client current (a client about to be replaced scans nothing).
class InstalledProductsScanConnector : public QObject {
    Q_OBJECT
public:
    InstalledProductsScanConnector(InstalledProductsScan& scan, SelfUpdateCheck& selfUpdateCheck, InstalledProductsModel& model);
};

} // namespace zel::cloud::client
