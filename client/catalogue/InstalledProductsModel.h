#pragma once

#include <QObject>

namespace zel::cloud::client {

// The products installed on this computer.
class InstalledProductsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace zel::cloud::client
