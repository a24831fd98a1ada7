// The views' deployment requests as typed signals.
#include "DeploymentOrchestrator.h"
#include "DeploymentOrchestratorViewModel.h"
#include "DeploymentOrchestratorViewModelConnector.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace zel::cloud::client::test {
namespace {

using commons::DownloadID;
using commons::UPID;

// Checks how the view model turns the views' texts into typed signals and how the connector
// carries those signals on. Three tests listen to a bare DeploymentOrchestratorViewModel; the last
// one joins it to a recording orchestrator and a real reinstallation model and looks at both ends.
// A text is parsed before its signal goes out, so an unreadable one ends the request at that
// point, while signals already sent stand.
const QString kDownload = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kProduct = QStringLiteral("11111111-2222-3333-4444-555555555555");

// Both slots append to one list, because two separate counters would not show which signal came
// first.
TEST(DeploymentViewModel, DeploySendsTheDownloadThenTheReinstallFlag)
{
    DeploymentOrchestratorViewModel viewModel;
    std::vector<std::string> order;
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::deployRequested,
        [&](DownloadID id) { order.push_back("deploy " + id.toString()); });
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::reinstallModelUpdateRequested,
        [&](UPID upid, bool reinstall) { order.push_back("reinstall " + upid.toString() + (reinstall ? " true" : " false")); });

    viewModel.deploy(kDownload, kProduct, true);
    viewModel.deploy(kDownload, kProduct, false);
    // The input has 32 digits without dashes, so the expected texts take the same fromString and
    // toString route instead of assuming how an identifier is written out.
    const std::string download = DownloadID::fromString(kDownload.toStdString()).toString();
    const std::string product = UPID::fromString(kProduct.toStdString()).toString();
    EXPECT_EQ(order, (std::vector<std::string>{"deploy " + download, "reinstall " + product + " true", "deploy " + download, "reinstall " + product + " false"}));
}

TEST(DeploymentViewModel, TextsThatAreNoIdentifiersSendNothingMore)
{
    DeploymentOrchestratorViewModel viewModel;
    int deploys = 0, flags = 0, pauses = 0, cancels = 0;
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::deployRequested, [&] { ++deploys; });
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::reinstallModelUpdateRequested, [&] { ++flags; });
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::pauseRequested, [&] { ++pauses; });
    QObject::connect(&viewModel, &DeploymentOrchestratorViewModel::cancelRequested, [&] { ++cancels; });

    // The download is read first, so a bad one ends the call before the valid product matters:
    // neither signal goes out.
    viewModel.deploy("bad", kProduct, false);
    EXPECT_EQ(deploys, 0);
    EXPECT_EQ(flags, 0);
    viewModel.deploy(kDownload, "bad", false); // the download is read and sent first
    // A request can therefore go out halfway: the deployment is sent, but no flag follows because
    // the product text cannot be read.
    EXPECT_EQ(deploys, 1);
    EXPECT_EQ(flags, 0);
    viewModel.pause("bad");
    viewModel.cancel("1234");
    // Neither counter can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(pauses + cancels, 0);
    // The same connections do count valid texts, so the zeros above come from the refused input
    // and not from a slot that was never connected.
    viewModel.pause(kProduct);
    viewModel.cancel(kProduct);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(cancels, 1);
}

TEST(DeploymentViewModel, RequestsForAllProducts)
{
    DeploymentOrchestratorViewModel viewModel;
    QSignalSpy notInstalled(&viewModel, &DeploymentOrchestratorViewModel::deployAllFromNotInstalledRequested);
    QSignalSpy updates(&viewModel, &DeploymentOrchestratorViewModel::deployAllFromAvailableUpdatesRequested);
    viewModel.deployAllFromNotInstalled();
    viewModel.deployAllFromAvailableUpdates();
    viewModel.deployAllFromAvailableUpdates();
    EXPECT_EQ(notInstalled.count(), 1);
    // Repeated requests are not merged: two calls give two signals.
    EXPECT_EQ(updates.count(), 2);
}

class RecordingOrchestrator : public DeploymentOrchestrator {
public:
    void deploy(DownloadID id) override { calls.push_back("deploy " + id.toString()); }
    void deployAllFromNotInstalled() override { calls.push_back("not installed"); }
    void deployAllFromAvailableUpdates() override { calls.push_back("updates"); }
    void pause(UPID upid) override { calls.push_back("pause " + upid.toString()); }
    void cancel(UPID upid) override { calls.push_back("cancel " + upid.toString()); }
    // One list for all the overrides, so the order between different kinds of call can be compared
    // too.
    std::vector<std::string> calls;
};

TEST(DeploymentViewModel, TheConnectorReachesTheOrchestratorAndTheReinstallationFlags)
{
    DeploymentOrchestratorViewModel viewModel;
    RecordingOrchestrator orchestrator;
    ProductDownloadsModel downloads;
    ProductReinstallationModel reinstallation(downloads);
    // Declared last and so destroyed first, before the objects it was given.
    DeploymentOrchestratorViewModelConnector connector(viewModel, orchestrator, reinstallation);
    const UPID product = UPID::fromString(kProduct.toStdString());
    const UPID other = UPID::fromString("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

    viewModel.deploy(kDownload, kProduct, true);
    viewModel.deploy(kDownload, QString::fromStdString(other.toString()), false);
    viewModel.deploy(kDownload, QString::fromStdString(other.toString()), true); // the first flag stays
    viewModel.deployAllFromNotInstalled();
    viewModel.deployAllFromAvailableUpdates();
    viewModel.pause(kProduct);
    viewModel.cancel(kProduct);
    const std::string download = "deploy " + DownloadID::fromString(kDownload.toStdString()).toString();
    // The orchestrator's deploy takes only the download, so the three deployments look alike here
    // and the flag has to reach the reinstallation model by its own signal. No event loop runs
    // before this check, so the calls must arrive directly.
    EXPECT_EQ(orchestrator.calls, (std::vector<std::string>{download, download, download, "not installed", "updates", "pause " + product.toString(), "cancel " + product.toString()}));
    EXPECT_TRUE(reinstallation.isReinstall(product));
    EXPECT_FALSE(reinstallation.isReinstall(other));
}

} // namespace
} // namespace zel::cloud::client::test
