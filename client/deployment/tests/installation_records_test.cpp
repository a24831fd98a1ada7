// The reinstallation flags, the installation records kept in step with the queue, and the
// queue's success confirmed by a scan of the installed products.
#include "DeploymentFakes.h"

#include "InstallerManagerWithProductsScan.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationConnector.h"
#include "ProductInstallationsModel.h"
#include "ProductReinstallationModel.h"
#include "RealInstallerManager.h"
#include "Configuration.h"

#include "Fixtures.h"

#include <stdexcept>

using namespace deploytest;

namespace {

// Covers what is remembered about an installation and when it counts as done. The flag model keeps
// the first answer for a product, whether true or false, and resolves a download to its product;
// an unknown product gives false, an unknown download throws. InstallationRecords runs the real
// queue over a fake installer and collects each change that the connector writes to the model.
// ConfirmedByScan emits the inner manager's signals by hand and holds a success back until
// scan.finish lists the right version.
TEST(ReinstallationFlags, TheFirstFlagStaysAndDownloadsAskThroughTheirProduct)
{
    client::ProductDownloadsModel downloads;
    client::ProductDownload record;
    record.downloadId = zel::commons::DownloadID::fromString("11111111-2222-3333-4444-555555555555");
    record.upid = upid(1);
    record.type = client::ProductDownload::FullProduct;
    downloads.setDownload(record);
    client::ProductReinstallationModel flags(downloads);

    flags.setReinstall(upid(1), true);
    flags.setReinstall(upid(1), false);
    flags.setReinstall(upid(2), false);
    flags.setReinstall(upid(2), true);
    EXPECT_TRUE(flags.isReinstall(upid(1)));
    EXPECT_FALSE(flags.isReinstall(upid(2)));
    EXPECT_FALSE(flags.isReinstall(upid(3)));
    EXPECT_TRUE(flags.isReinstall(record.downloadId));
    EXPECT_THROW(flags.isReinstall(zel::commons::DownloadID::fromString("99999999-2222-3333-4444-555555555555")),
        std::out_of_range);
}

// The records of the real queue over a fake installer, as the connector keeps them.
class InstallationRecords : public QtTest {
protected:
    // The fake installer's behaviour is static and outlives a test, so it is cleared first. The
    // connection comes last but still before any record is set, so no change is missed.
    void SetUp() override
    {
        FakeInstaller::reset();
        const QString apps = QString::fromStdString(zel::installer::fixtures::hostC("Apps/x")).section('/', 0, -2);
        configuration.setAppLocation(QUrl::fromLocalFile(apps));
        easyPal.name(upid(1), {"Foo", "foo", "Foo.exe"});
        connect();
    }

    void connect()
    {
        // There is no context object, so the slot runs directly inside the signal. The model must
        // therefore hold the new record before it emits, and a plain mutex still locked would
        // block the read here for good.
        QObject::connect(&installations, &client::ProductInstallationsModel::changed,
            [this](const UPID& id, const client::ProductInstallation& before, const client::ProductInstallation& after) {
                // A receiver may read the model: the mutex is not held.
                EXPECT_EQ(installations.installation(id), after);
                changes.push_back({before, after});
            });
    }

    NamingEasyPAL easyPal;
    client::Configuration configuration;
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation{downloads};
    client::ProductInstallationsModel installations;
    client::RealInstallerManager<FakeInstaller> manager{easyPal, configuration, QString(), reinstallation};
    // Declared after the model and the queue it links, so it is built after them and destroyed
    // before them.
    client::ProductInstallationConnector connector{installations, manager};
    std::vector<std::pair<client::ProductInstallation, client::ProductInstallation>> changes;
};

TEST_F(InstallationRecords, OneChangePerStepAndTheStoredArtifactStays)
{
    const auto a = artifact("Foo", 1);
    client::ProductInstallation fresh;
    fresh.artifact = a;
    installations.setInstallation(a.upid, fresh);
    installations.setInstallation(a.upid, fresh); // equal: nothing
    manager.enqueue({a});
    // Waits on the record and not on a signal of the queue, because the record is what has to
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return installations.installation(a.upid).state == client::ProductInstallation::Succeeded; }));

    // States are compared as numbers: 0 for the stored record, 1 after enqueuing, 2 while
    // installing and 3 for success. With the equal second store ignored, that gives five changes.
    std::vector<std::pair<qint32, float>> steps;
    for (const auto& [before, after] : changes) {
        EXPECT_EQ(after.artifact, a);
        steps.emplace_back(after.state, after.progress);
    }
    // started and the first progress report both give installing at 0.0: one change.
    EXPECT_EQ(steps, (std::vector<std::pair<qint32, float>>{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {2, 1.0f}, {3, 1.0f}}));
    // The stored record went from state 0 straight into the queue's first step, with no other
    // change between them.
    EXPECT_EQ(changes[1].first.state, 0);
}

TEST_F(InstallationRecords, AFailureKeepsTheUsersTextNotTheLogText)
{
    const auto a = artifact("Foo", 1);
    FakeBehaviour uninstallError;
    uninstallError.raise = FakeBehaviour::InstallerError;
    uninstallError.code = 11;
    // Has to be set before enqueue, since the fake looks up its behaviour by installer path once
    // the queue runs it.
    FakeInstaller::behave(a.installerPath.toStdWString(), uninstallError);
    manager.enqueue({a});
    ASSERT_TRUE(waitUntil([&] { return installations.installation(a.upid).state == client::ProductInstallation::Failed; }));
    const client::ProductInstallation record = installations.installation(a.upid);
    EXPECT_TRUE(record.message.contains("knowledge base")) << record.message.toStdString();
    // Fed without the orchestrator, the record's artifact stays empty.
    EXPECT_EQ(record.artifact, client::InstallableArtifact());
    // An unknown product gives a default record instead of an exception.
    EXPECT_EQ(installations.installation(upid(9)), client::ProductInstallation());
}

class ConfirmedByScan : public QtTest {
protected:
    SignallingInstallerManager inner;
    FakeScan scan;
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation{downloads};
    client::InstallerManagerWithProductsScan manager{inner, scan, reinstallation};
    // Listens to the wrapping manager and not to the inner one, so it shows what gets through.
    Recorder recorder{manager};
};

TEST_F(ConfirmedByScan, ASuccessCountsOnceAScanListsTheInstalledVersion)
{
    const auto a = artifact("A", 1);
    const auto b = artifact("B", 2);
    reinstallation.setReinstall(b.upid, true);
    // The repeated artifact is passed on as it is: the wrapper hands over the list of three
    // without removing duplicates.
    manager.enqueue({a, b, a});
    ASSERT_EQ(inner.enqueuedLists.size(), 1u);
    EXPECT_EQ(inner.enqueuedLists[0].size(), 3);

    emit inner.enqueued(a);
    emit inner.started(a);
    emit inner.progress(a, 0.5f);
    emit inner.succeeded(a, false);
    emit inner.succeeded(b, false);
    emit inner.restartRequired();
    EXPECT_EQ(recorder.events, (QStringList{"enqueued A", "started A", "progress A 0.5"}));
    // Each success asks at once for a scan of its product, while the success itself is still
    // missing from the events above.
    EXPECT_EQ(scan.scanned, (std::vector<UPID>{a.upid, b.upid}));

    scan.finish({{a.upid, version("1.1.0")}}); // another version; b not listed
    // Neither is confirmed, for different reasons: A is listed as 1.1.0 where 1.2.0 was installed,
    // and B is not listed at all. Both go on waiting for a later scan.
    EXPECT_EQ(recorder.count("succeeded"), 0);
    scan.finish({{a.upid, version("1.2.0")}, {b.upid, version("1.2.0")}});
    EXPECT_EQ(recorder.events.mid(3), (QStringList{"succeeded A", "succeeded B"}));
    // The inner manager sent false for both, so the true for B can only come from the
    // reinstallation model.
    EXPECT_EQ(recorder.reinstallFlags, (std::vector<bool>{false, true}));
    // The same list again changes nothing, because a confirmed success is no longer waited for.
    scan.finish({{a.upid, version("1.2.0")}, {b.upid, version("1.2.0")}});
    EXPECT_EQ(recorder.count("succeeded"), 2);
}

TEST_F(ConfirmedByScan, AFailureIsForwardedAndALaterSuccessIsConfirmed)
{
    const auto a = artifact("A", 1);
    manager.enqueue({a});
    emit inner.failed(a, client::Error{"no", "no", ""}, false);
    // The failure needed no confirmation, and a scan that finds nothing adds no further event.
    scan.finish({});
    EXPECT_EQ(recorder.events, (QStringList{"failed A"}));

    manager.enqueue({a}); // the second attempt
    emit inner.succeeded(a, false);
    // One entry only: the failed first attempt did not ask for a scan, the successful second one
    // did.
    EXPECT_EQ(scan.scanned, (std::vector<UPID>{a.upid}));
    scan.finish({{a.upid, version("1.2.0")}});
    EXPECT_EQ(recorder.events, (QStringList{"failed A", "succeeded A"}));
}

} // namespace
