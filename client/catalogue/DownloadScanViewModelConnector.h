#pragma once

#include <QObject>
#include <QVector>

#include <functional>

namespace zel::cloud::client {
class DownloadScanViewModel;
class InstalledProductsScan;
class OwnedProductsCheck;
class PALDownloadCheck;
}

namespace zel::cloud::client {

// Joins one list's refresh view model to the scan and the checks it waits for: the list refreshes
// while any of them does, and a refresh asked for runs them (the scan, and the checks once the
// scan's results are in, through the available-downloads connector).
class DownloadScanViewModelConnector : public QObject {
    Q_OBJECT
public:
    DownloadScanViewModelConnector(DownloadScanViewModel& viewModel, InstalledProductsScan& scan, PALDownloadCheck& check);
    DownloadScanViewModelConnector(DownloadScanViewModel& viewModel, InstalledProductsScan& scan,
        OwnedProductsCheck& ownedCheck, PALDownloadCheck& check1, PALDownloadCheck& check2);

private:
    void follow(DownloadScanViewModel& viewModel, InstalledProductsScan& scan, const QVector<PALDownloadCheck*>& checks,
        OwnedProductsCheck* ownedCheck);
};

} // namespace zel::cloud::client
