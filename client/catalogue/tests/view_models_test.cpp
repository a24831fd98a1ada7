// The scan view models and their connectors: refreshing follows the scan and the checks, a refresh
// asked for reaches the scan, and setters announce only changes.
#include "CatalogueFakes.h"

#include "DownloadScanViewModel.h"
#include "DownloadScanViewModelConnector.h"
#include "InstalledProductsScanViewModel.h"
#include "InstalledProductsScan.h"
#include "InstalledProductsScanViewModelConnector.h"
#include "OwnedProductsCheck.h"
#include "PALDownloadCheck.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cataloguetest;

namespace {

// A refresh is only counted and does not make the scan busy. The tests change the state through
// set, which keeps the two directions apart.
class ScriptedScan : public client::InstalledProductsScan {
public:
    bool isRefreshing() const override { return m_refreshing; }
    client::InstalledProductsList installedProducts() const override { return {}; }
    void refresh() override { ++refreshes; }
    void scanProduct(const UPID&) override {}
    // The assignment is evaluated before the signal goes out, so a slot that asks isRefreshing
    // already gets the new value.
    void set(bool refreshing) { emit refreshingChanged(m_refreshing = refreshing); }
    int refreshes = 0;

private:
    bool m_refreshing = false;
};

class ScriptedCheck : public client::PALDownloadCheck {
public:
    void refresh() override {}
    void set(bool refreshing) { emit refreshingChanged(isRefreshing = refreshing); }
};

class ScriptedOwned : public client::OwnedProductsCheck {
public:
    bool isRefreshing() const override { return m_refreshing; }
    void set(bool refreshing) { emit refreshingChanged(m_refreshing = refreshing); }

private:
    bool m_refreshing = false;
};

} // namespace

// Each view model is busy as long as at least one of its own participants is.
TEST(ScanViewModels, RefreshingFollowsEveryParticipantAndARefreshReachesTheScan)
{
    ScriptedScan scan;
    ScriptedCheck check1, check2;
    ScriptedOwned owned;
    client::DownloadScanViewModel updates, fullProducts;
    client::InstalledProductsScanViewModel installed;
    // The updates follow the scan and check 1, the full products follow the scan, the owned
    // products and both checks, and the installed products follow the scan alone.
    client::DownloadScanViewModelConnector updatesConnector(updates, scan, check1);
    client::DownloadScanViewModelConnector fullConnector(fullProducts, scan, owned, check1, check2);
    client::InstalledProductsScanViewModelConnector installedConnector(installed, scan);
    QSignalSpy fullChanges(&fullProducts, &client::ScanViewModel::refreshingChanged);

    scan.set(true);
    EXPECT_TRUE(updates.refreshing());
    EXPECT_TRUE(fullProducts.refreshing());
    EXPECT_TRUE(installed.refreshing());
    // Check 2 starts before the scan ends, and the owned check later starts before check 2 ends.
    // The full products therefore have no idle moment in between.
    check2.set(true);
    scan.set(false);
    EXPECT_FALSE(updates.refreshing()) << "check 2 is not this list's";
    EXPECT_TRUE(fullProducts.refreshing());
    EXPECT_FALSE(installed.refreshing());
    owned.set(true);
    check2.set(false);
    EXPECT_TRUE(fullProducts.refreshing());
    owned.set(false);
    EXPECT_FALSE(fullProducts.refreshing());
    // Six changes of the participants lead to two announcements: the first start and the last end.
    EXPECT_EQ(fullChanges.count(), 2) << "only changes are announced";

    QSignalSpy requested(&updates, &client::ScanViewModel::refreshRequested);
    updates.refresh();
    EXPECT_EQ(requested.count(), 1);
    fullProducts.refresh();
    installed.refresh();
    // Each of the three view models was asked once, and each request went to the one scan they
    // share.
    EXPECT_EQ(scan.refreshes, 3);
}
