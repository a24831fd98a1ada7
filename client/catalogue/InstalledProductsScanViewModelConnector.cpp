/*
 * Keeps the view model's refreshing flag in step with the scan and turns its refresh requests into
 * scans. Neither connection depends on this connector staying alive.
 */
#include "InstalledProductsScanViewModelConnector.h"

#include "InstalledProductsScan.h"
#include "InstalledProductsScanViewModel.h"

namespace zel::cloud::client {

InstalledProductsScanViewModelConnector::InstalledProductsScanViewModelConnector(
    InstalledProductsScanViewModel& viewModel, InstalledProductsScan& scan)
{
    connect(&scan, &InstalledProductsScan::refreshingChanged, &viewModel, &ScanViewModel::setRefreshing);
    connect(&viewModel, &ScanViewModel::refreshRequested, &scan, &InstalledProductsScan::refresh);
}

} // namespace zel::cloud::client
