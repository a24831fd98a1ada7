#pragma once

#include <QObject>

namespace zel::cloud::client {
class IEasyPAL;
}

namespace zel::cloud::client {

// The products the engine knows.
class ProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
