#pragma once

#include <QObject>

namespace zel::cloud::client {
class DownloadScanViewModel;
class InstalledProductsScan;
class OwnedProductsCheck;
class PALDownloadCheck;
}

namespace zel::cloud::client {

// Joins one list's refresh view model to the scan and the checks it waits for. Until its own issue lands it connects nothing.
class DownloadScanViewModelConnector : public QObject {
    Q_OBJECT
public:
    DownloadScanViewModelConnector(DownloadScanViewModel&, InstalledProductsScan&, PALDownloadCheck&) {}
    DownloadScanViewModelConnector(
        DownloadScanViewModel&, InstalledProductsScan&, OwnedProductsCheck&, PALDownloadCheck&, PALDownloadCheck&)
    {
    }
};

} // namespace zel::cloud::client
