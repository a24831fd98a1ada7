#pragma once

#include <QObject>

namespace zel::cloud::client {
class ContentInstallation;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class ContentInstallationConnector : public QObject {
    Q_OBJECT
public:
    ContentInstallationConnector(ContentInstallation&, ProductInstallationsModel&) {}
};

} // namespace zel::cloud::client
