#pragma once

#include <QObject>

namespace zel::cloud::client {

// The installations of products, running and done.
class ProductInstallationsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
