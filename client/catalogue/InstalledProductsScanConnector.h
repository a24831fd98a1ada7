#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstalledProductsScan;
class SelfUpdateCheck;
class InstalledProductsModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class InstalledProductsScanConnector : public QObject {
    Q_OBJECT
public:
    InstalledProductsScanConnector(InstalledProductsScan&, SelfUpdateCheck&, InstalledProductsModel&) {}
};

} // namespace zel::cloud::client
