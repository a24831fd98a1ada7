#pragma once

#include <QObject>
#include <QList>

namespace zel::cloud::client {
class IEasyPAL;
class OwnedProductsModel;
class OwnedProductsCheck;
class InstalledProductsScan;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class OwnedProductsConnector : public QObject {
    Q_OBJECT
public:
    OwnedProductsConnector(IEasyPAL&, OwnedProductsModel&, const QList<OwnedProductsCheck*>&, InstalledProductsScan&) {}
};

} // namespace zel::cloud::client
