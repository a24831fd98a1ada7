#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstalledProductsScan;
class InstalledProductsScanViewModel;
}

namespace zel::cloud::client {

// Joins the installed-products scan and its view model. Until its own issue lands it connects nothing.
class InstalledProductsScanViewModelConnector : public QObject {
    Q_OBJECT
public:
    InstalledProductsScanViewModelConnector(InstalledProductsScanViewModel&, InstalledProductsScan&) {}
};

} // namespace zel::cloud::client
