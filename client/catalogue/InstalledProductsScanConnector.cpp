/*
 * Sends the scan's list to the model after each finished scan, whatever its status, and lets the
 * self-update check trigger a refresh. The connections run between the connected objects
 * themselves, so they outlive this connector.
 */
#include "InstalledProductsScanConnector.h"

#include "InstalledProductsModel.h"
#include "InstalledProductsScan.h"
#include "SelfUpdateCheck.h"

namespace zel::cloud::client {

InstalledProductsScanConnector::InstalledProductsScanConnector(
    InstalledProductsScan& scan, SelfUpdateCheck& selfUpdateCheck, InstalledProductsModel& model)
{
    InstalledProductsScan* source = &scan;
    InstalledProductsModel* target = &model;
    connect(&scan, &InstalledProductsScan::finished, &model,
        [source, target](InstalledProductsScan::Status) { target->setProducts(source->installedProducts()); });
    connect(&selfUpdateCheck, &SelfUpdateCheck::upToDate, &scan, &InstalledProductsScan::refresh);
    // Without this a failed check would leave the scan unstarted from here.
    connect(&selfUpdateCheck, &SelfUpdateCheck::failed, &scan, &InstalledProductsScan::refresh);
}

} // namespace zel::cloud::client
