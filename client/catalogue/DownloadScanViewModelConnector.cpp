/*
 * Keeps a view model's refreshing flag equal to "any source is busy", and passes the view model's
 * refresh requests to the scan. Both constructors end in follow, which makes the connections;
 * after that the connector holds no state and signals do the work.
 */
#include "DownloadScanViewModelConnector.h"

#include "DownloadScanViewModel.h"
#include "InstalledProductsScan.h"
#include "OwnedProductsCheck.h"
#include "PALDownloadCheck.h"

namespace zel::cloud::client {

DownloadScanViewModelConnector::DownloadScanViewModelConnector(
    DownloadScanViewModel& viewModel, InstalledProductsScan& scan, PALDownloadCheck& check)
{
    // Without an owned-products check, the null pointer leaves that source out.
    follow(viewModel, scan, {&check}, nullptr);
}

DownloadScanViewModelConnector::DownloadScanViewModelConnector(DownloadScanViewModel& viewModel,
    InstalledProductsScan& scan, OwnedProductsCheck& ownedCheck, PALDownloadCheck& check1, PALDownloadCheck& check2)
{
    follow(viewModel, scan, {&check1, &check2}, &ownedCheck);
}

void DownloadScanViewModelConnector::follow(DownloadScanViewModel& viewModel, InstalledProductsScan& scan,
    const QVector<PALDownloadCheck*>& checks, OwnedProductsCheck* ownedCheck)
{
    DownloadScanViewModel* model = &viewModel;
    InstalledProductsScan* source = &scan;
    // Read on the view model's thread when one of them changes; the flags are plain reads.
    const auto update = [model, source, checks, ownedCheck] {
        // Every source is asked again instead of trusting the signal's own flag: when the scan
        // ends while a check still runs, the result stays true.
        bool refreshing = source->isRefreshing() || (ownedCheck && ownedCheck->isRefreshing());
        for (const PALDownloadCheck* check : checks)
            refreshing = refreshing || check->isRefreshing;
        model->setRefreshing(refreshing);
    };
    // The view model is the context object, so the lambda runs on its thread and the connection
    // ends with it.
    connect(&scan, &InstalledProductsScan::refreshingChanged, &viewModel, update);
    for (PALDownloadCheck* check : checks)
        connect(check, &PALDownloadCheck::refreshingChanged, &viewModel, update);
    if (ownedCheck)
        connect(ownedCheck, &OwnedProductsCheck::refreshingChanged, &viewModel, update);
    connect(&viewModel, &ScanViewModel::refreshRequested, &scan, &InstalledProductsScan::refresh);
}

} // namespace zel::cloud::client
