// The content deployment's road: the library dialog's request, the installation records and the
// messages for the user, with real folders and the real records.
#include "FakeEngineBridge.h"

#include "ContentInstallationConnector.h"
#include "OwnedProductsModel.h"
#include "ProductInstallationsModel.h"
#include "RealContentDeploymentOrchestrator.h"
#include "RealContentInstallation.h"
#include "LogModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zel::cloud::client::test {
namespace {

// Serves as both the product's identity and the content of its descriptor file.
const UPID kStrings = UPID::fromString("11111111-2222-3333-4444-555555555555");

// Wires the real orchestrator, installation and records together; only the engine and the scan are
// fakes. The members are built in the order declared, and later ones hold references to earlier
// ones, so that order has to stay.
class ContentDeployment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The signal spies store arguments as QVariant, which needs the type to be registered
        // before a spy is created.
        qRegisterMetaType<LogMessage>("LogMessage");
        engine.setProduct(kStrings, {"Strings", "Grand Strings", 4, {}});
        // Ownership links the UPID to the number 4711, which the request by UPID does not carry
        // itself.
        owned.setProducts({OwnedProduct{kStrings, 4711}});
        QFile file(QDir(root.path()).filePath("lib.zpl"));
        file.open(QIODevice::WriteOnly);
        // The fake engine reads the owner from this text, so the folder counts as a valid library
        // for this product.
        file.write(QByteArray::fromStdString(kStrings.toString()));
    }

    QTemporaryDir root;
    FakeEngineBridge engine;
    LogModel log;
    RealContentInstallation installation{engine, log};
    ProductInstallationsModel records;
    ContentInstallationConnector connector{installation, records};
    CountingScan scan;
    OwnedProductsModel owned;
    RealContentDeploymentOrchestrator orchestrator{engine, installation, scan, records, owned};
};

TEST_F(ContentDeployment, ASuccessfulLibraryIsScannedOnceAndAnnouncedOnce)
{
    // The spies must exist before the request: the whole installation runs inside the call, and no
    // event loop is needed before the checks.
    QSignalSpy messages(&orchestrator, &ContentDeploymentOrchestrator::logStateChanged);
    QSignalSpy changes(&records, &ProductInstallationsModel::changed);
    orchestrator.installLibraryByUpid(kStrings, root.path());

    EXPECT_EQ(changes.count(), 3) << "queued, installing, succeeded";
    const ProductInstallation record = records.installation(kStrings);
    EXPECT_EQ(record.state, ProductInstallation::Succeeded);
    EXPECT_EQ(record.isContent, 1);
    EXPECT_EQ(record.artifact.installerPath, root.path());
    // Compares the whole list, so a second scan or a scan of another product would fail here.
    EXPECT_EQ(scan.scanned, std::vector<UPID>{kStrings});
    ASSERT_EQ(messages.count(), 1);
    const auto message = messages.at(0).at(0).value<LogMessage>();
    EXPECT_EQ(message.severity, ErrorWarningViewModel::Information);
    EXPECT_EQ(message.title, "Install successful");
    EXPECT_EQ(message.description, "Grand Strings was successfully installed");

    // The record now says Succeeded, and that blocks the repeat: registrations, messages and scans
    // keep their counts of one.
    orchestrator.installLibraryByUpid(kStrings, root.path());
    EXPECT_EQ(engine.addedProducts().size(), 1u) << "a second request only logs that it cannot deploy";
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(scan.scanned.size(), 1u);
}

TEST_F(ContentDeployment, AFailedRegistrationMayBeTriedAgain)
{
    // A code the installation has no special text for. It stays set until the test changes it back
    // below.
    engine.setAddProductResult(static_cast<eError>(20));
    QSignalSpy messages(&orchestrator, &ContentDeploymentOrchestrator::logStateChanged);
    orchestrator.installLibraryByUpid(kStrings, root.path());
    const ProductInstallation record = records.installation(kStrings);
    EXPECT_EQ(record.state, ProductInstallation::Failed);
    EXPECT_EQ(record.message, "Installation failed");
    EXPECT_EQ(messages.count(), 0) << "the installation has logged its own message";

    engine.setAddProductResult(ZEL::PA::ERROR_NO_ERROR);
    // Unlike a succeeded record, a failed one does not block the next request.
    orchestrator.installLibraryByUpid(kStrings, root.path());
    EXPECT_EQ(records.installation(kStrings).state, ProductInstallation::Succeeded);
    // Two, because the fake also records the attempt it refused.
    EXPECT_EQ(engine.addedProducts().size(), 2u);
}

TEST_F(ContentDeployment, ALibraryTheAccountDoesNotOwnIsRefused)
{
    // Empties the list that SetUp() filled; the folder and the engine's product stay valid, so
    // ownership is the only reason left for a refusal.
    owned.setProducts({});
    QSignalSpy messages(&orchestrator, &ContentDeploymentOrchestrator::logStateChanged);
    orchestrator.installLibraryByUpid(kStrings, root.path());
    // Here the orchestrator has to report the failure itself, since the installation is never
    // reached.
    ASSERT_EQ(messages.count(), 1);
    const auto message = messages.at(0).at(0).value<LogMessage>();
    EXPECT_EQ(message.severity, ErrorWarningViewModel::Error);
    EXPECT_EQ(message.title, "Installation failed");
    EXPECT_EQ(message.description, "The selected library could not be installed");
    EXPECT_TRUE(engine.addedProducts().empty());
    // The refusal comes before a record is made, so the product is not left marked as failed.
    EXPECT_EQ(records.installation(kStrings).state, ProductInstallation::None);
}

TEST_F(ContentDeployment, ALibraryRecordReplacesAnEarlierRecordWhole)
{
    // The old values differ from those the library will bring, so a field that was merged instead
    // of replaced would show.
    ProductInstallation earlier;
    earlier.artifact.upid = kStrings;
    earlier.artifact.name = "Old installer";
    earlier.artifact.type = 1;
    // Has to be a state that permits a new request; with Succeeded the orchestrator would refuse
    // and the old record would stay.
    earlier.state = ProductInstallation::Failed;
    earlier.message = "old failure";
    records.setInstallation(kStrings, earlier);
    orchestrator.installLibraryByUpid(kStrings, root.path());
    const ProductInstallation record = records.installation(kStrings);
    EXPECT_EQ(record.artifact.name, "Grand Strings");
    EXPECT_EQ(record.artifact.type, 4);
    EXPECT_EQ(record.isContent, 1);
    // The old failure text must not remain beside a record that now describes a successful
    // library.
    EXPECT_TRUE(record.message.isEmpty());
}

} // namespace
} // namespace zel::cloud::client::test
