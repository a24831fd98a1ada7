#pragma once

#include <QObject>

namespace zel::cloud::client {
class InstalledProductsScan;
class InstalledProductsScanViewModel;
}

namespace zel::cloud::client {

// Joins the installed-products scan and its view model.
class InstalledProductsScanViewModelConnector : public QObject {
    Q_OBJECT
public:
    InstalledProductsScanViewModelConnector(InstalledProductsScanViewModel& viewModel, InstalledProductsScan& scan);
};

} // namespace zel::cloud::client
