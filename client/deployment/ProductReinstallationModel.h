#pragma once

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// The products the user asked to install again.
class ProductReinstallationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
