#pragma once

#include <QObject>

namespace zel::cloud::client {
class ContentInstallation;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// Keeps the installation records in step with the content installation's signals.
class ContentInstallationConnector : public QObject {
    Q_OBJECT
public:
    ContentInstallationConnector(ContentInstallation& installation, ProductInstallationsModel& model);

private:
    ProductInstallationsModel& m_model;
};

} // namespace zel::cloud::client
