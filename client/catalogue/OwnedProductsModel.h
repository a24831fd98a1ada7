#pragma once

#include <QObject>

namespace zel::cloud::client {

// The products the account owns.
class OwnedProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
