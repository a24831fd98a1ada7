// The deployment orchestrator over the catalogue's models and fakes of the scheduler, the
// space check and the installer queue: what a request starts, in which order, and what the user
// is told.
#include "DeploymentFakes.h"

#include "DiskSpaceChecker.h"
#include "DownloadScheduler.h"
#include "InstalledProductsModel.h"
#include "OwnedProductsModel.h"
#include "ProductDownloadsModel.h"
#include "ProductInstallationsModel.h"
#include "RealDeploymentOrchestrator.h"
#include "RelevantProductsModel.h"

#include "Fixtures.h"

#include <QFile>

using namespace deploytest;
using client::ProductDownload;
using client::ProductInstallation;
using zel::commons::DownloadID;

namespace {

// Notes each request as a verb and the first two digits of the id, for example "enqueue 03", in a
// single list so that the order across the verbs is kept. It downloads nothing: a test moves a
// download on by storing its record again with another state.
class RecordingScheduler : public client::DownloadScheduler {
public:
    bool isDownloadRunning() const override { return false; }
    bool checkLocation(const QUrl&) const override { return true; }
    void setDownloadLocation(const QUrl&) override {}
    void enqueue(const DownloadID& id) override { calls << "enqueue " + QString::fromStdString(id.toString()).left(2); }
    void pause(const DownloadID& id) override { calls << "pause " + QString::fromStdString(id.toString()).left(2); }
    void cancel(const DownloadID& id) override { calls << "cancel " + QString::fromStdString(id.toString()).left(2); }
    QStringList calls;
};

// Answers as the test has set it and keeps the ids of the latest question. The member is mutable
// because check is const.
class SettableSpace : public client::DiskSpaceChecker {
public:
    std::pair<bool, QString> check(const QList<DownloadID>& ids) const override
    {
        checked = ids;
        return {fits, fits ? QString() : QStringLiteral("Drive C: needs 2 GB more.")};
    }
    bool fits = true;
    mutable QList<DownloadID> checked;
};

// Hands out the lists a test has filled in. reset does nothing, so a refresh by the orchestrator
// cannot empty them.
class SettableRelevant : public client::RelevantProductsModel {
public:
    Entries notInstalled() const override { return missing; }
    Entries updatable() const override { return updates; }
    void reset() override {}
    Entries missing, updates;
};

// Download ids whose text starts with two digits the tests name them by.
DownloadID id(int n)
{
    // Pads the number to two digits and adds six zeros to fill the first group of eight: 3 gives
    // "03000000-0000-...". This holds for 0 to 99; a third digit would make the group too long.
    return DownloadID::fromString(QString::number(n).rightJustified(2, '0').toStdString() + "000000-0000-4000-8000-000000000000");
}

// Connects the real orchestrator with real models and three fakes. A test stores records, calls
// the orchestrator, then reports downloads and installations through the models, and reads the
// scheduler's calls, the queued installers and the messages.
class Orchestrator : public QtTest {
protected:
    void SetUp() override
    {
        // The names run against the numbers: 'E' - 1 is 'D' and 'E' - 4 is 'A'. An order by name
        // is thus the reverse of an order by id, and a test can tell them apart.
        for (int n = 1; n <= 4; ++n) {
            cataloguetest::FakeProduct product;
            product.name = std::string("Product ") + char('E' - n); // 1 "Product D" ... 4 "Product A"
            easyPal.setProduct(upid(n), product);
        }
        QObject::connect(&orchestrator, &client::DeploymentOrchestrator::logStateChanged,
            [this](const client::LogMessage& m) { messages << m.title + " | " + m.description; });
    }

    // Stores a download and returns a copy of it. Changing the copy has no effect until it is
    // given to setDownload again. The installer path follows the download number, not the product,
    // so two downloads of one product have different files.
    ProductDownload record(int download, int product, ProductDownload::eType type, ProductDownload::eState state,
        const char* versionText = "1.2.0")
    {
        ProductDownload r;
        r.downloadId = id(download);
        r.upid = upid(product);
        r.type = type;
        r.displayName = QString::fromStdString(std::string("Product ") + char('E' - product));
        r.version = version(versionText);
        r.installerSize = 100;
        r.state = state;
        r.installerPath = QStringLiteral("C:\\dl\\%1.exe").arg(download);
        downloads.setDownload(r);
        return r;
    }

    // Flattens the lists of all the enqueue calls in their order. The version is part of each
    // entry because an installer and its update carry the same product name.
    QStringList enqueuedInstallers() const
    {
        QStringList names;
        for (const auto& list : installer.enqueuedLists) {
            for (const auto& a : list)
                names << a.name + " " + QString::fromStdString(a.version.toString(3));
        }
        return names;
    }

    NamingEasyPAL easyPal;
    RecordingScheduler scheduler;
    SignallingInstallerManager installer;
    client::ProductDownloadsModel downloads;
    client::ProductInstallationsModel installations;
    client::OwnedProductsModel owned;
    SettableSpace space;
    client::InstalledProductsModel installed;
    SettableRelevant relevant;
    // Last of the connected objects, since its constructor takes all of them and it must be
    // destroyed before they are.
    client::RealDeploymentOrchestrator orchestrator{
        easyPal, scheduler, installer, downloads, installations, owned, space, installed, relevant};
    QStringList messages;
};

// A download not yet started and a failed one both count as free to start. The list is given in
// the order 1, 2, 3 to show that the result does not follow it.
TEST_F(Orchestrator, InstallAllSkipsWhatIsBusyAndGoesByDisplayName)
{
    record(1, 1, ProductDownload::FullProduct, ProductDownload::NotStarted);
    record(2, 2, ProductDownload::FullProduct, ProductDownload::Active);
    record(3, 3, ProductDownload::PlayerEdition, ProductDownload::Failed);
    relevant.missing = {{upid(1), 0, 1}, {upid(2), 0, 1}, {upid(3), 0, 3}};
    orchestrator.deployAllFromNotInstalled();
    // "Product B" (3) before "Product D" (1); the active download of 2 is left alone.
    EXPECT_EQ(scheduler.calls, (QStringList{"enqueue 03", "enqueue 01"}));
    // The space check is asked about both downloads together, since each might fit alone and the
    // two not; the busy one is not part of the question.
    EXPECT_EQ(space.checked, (QList<DownloadID>{id(3), id(1)}));
    EXPECT_TRUE(messages.isEmpty());
}

// The space check comes before the scheduler. When it refuses, its own text becomes the
// description of the message and no download is queued.
TEST_F(Orchestrator, ARefusedSpaceCheckStartsNothing)
{
    record(1, 1, ProductDownload::FullProduct, ProductDownload::NotStarted);
    space.fits = false;
    orchestrator.deploy(id(1));
    EXPECT_TRUE(scheduler.calls.isEmpty());
    EXPECT_EQ(messages, (QStringList{"Installation has been prevented | Drive C: needs 2 GB more."}));
    orchestrator.pause(upid(1)); // not running
    EXPECT_TRUE(scheduler.calls.isEmpty());
}

// The product has two complete downloads, so after one success both ways to install it again can
// be tried: the same installer and an update.
TEST_F(Orchestrator, ADownloadedProductInstallsAtOnceAndCannotBeInstalledTwiceInOneRun)
{
    record(1, 1, ProductDownload::FullProduct, ProductDownload::Complete);
    record(2, 1, ProductDownload::Update, ProductDownload::Complete, "1.3.0");
    orchestrator.deploy(id(1));
    EXPECT_TRUE(scheduler.calls.isEmpty());
    EXPECT_EQ(enqueuedInstallers(), (QStringList{"Product D 1.2.0"}));
    EXPECT_EQ(installations.installation(upid(1)).artifact.installerPath, "C:\\dl\\1.exe");

    // The fake queue installs nothing, so the test reports the progress to the installations model
    // itself; the orchestrator reacts to the model.
    installations.setQueued(upid(1));
    installations.setSucceeded(upid(1));
    EXPECT_EQ(messages, (QStringList{"Install successful | Product D was successfully installed"}));

    orchestrator.deploy(id(1));
    orchestrator.deploy(id(2)); // an update in the same situation: nothing, silently
    // Two messages in all: the success and one refusal. The full product is refused with a reason,
    // while the update adds no message.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(),
        "Installation has been prevented | You cannot install and reinstall in the same session. Please restart Orvane.");
    EXPECT_EQ(installer.enqueuedLists.size(), 1u);
}

// Follows one failed download and one failed installation. Each gives a single message with the
// failure's own text at the end.
TEST_F(Orchestrator, FailuresAreToldAndAMissingInstallerIsDownloadedAgain)
{
    ProductDownload download = record(1, 1, ProductDownload::FullProduct, ProductDownload::NotStarted);
    orchestrator.deploy(id(1));
    download.state = ProductDownload::Failed;
    download.failureText = "checksum mismatch";
    downloads.setDownload(download);
    // A later completion of the same download must not bring the ended deployment back to life, so
    // no installer of product 1 is queued.
    download.state = ProductDownload::Complete;
    downloads.setDownload(download); // the deployment has ended: nothing installs

    record(2, 2, ProductDownload::FullProduct, ProductDownload::Complete);
    // Goes straight to the queue, because the record says complete. After the failure the next
    // request finds no file and turns to the scheduler, which explains "enqueue 02" next to a
    // single queued installer.
    orchestrator.deploy(id(2));
    installations.setFailed(upid(2), "Setup ended with 1603");
    orchestrator.deploy(id(2)); // its installer C:\dl\2.exe does not exist
    EXPECT_EQ(messages, (QStringList{"Download failed | Downloading Product D failed: checksum mismatch", "Install failed | Installing Product C failed: Setup ended with 1603"}));
    EXPECT_EQ(scheduler.calls, (QStringList{"enqueue 01", "enqueue 02"}));
    EXPECT_EQ(enqueuedInstallers(), (QStringList{"Product C 1.2.0"}));
}

// The medium holds 1.0.0 and an update leads from there to 1.1.0. The medium's installer waits for
// the update's download, the update waits for the medium's installation, and success is told after
// the second one.
TEST_F(Orchestrator, AMediumWithAnUpdateDownloadsTheUpdateInstallsBothAndReportsOnce)
{
    ProductDownload medium = record(1, 1, ProductDownload::FullProduct, ProductDownload::Complete, "1.0.0");
    medium.isFromMedia = true;
    medium.mediaVolume = "D:/";
    medium.installerPath = "D:\\Setup.exe";
    downloads.setDownload(medium);
    ProductDownload update = record(2, 1, ProductDownload::Update, ProductDownload::NotStarted, "1.1.0");
    update.baseVersion = version("1.0.0");
    downloads.setDownload(update);
    // A full download of the same new version is there too, but must be left alone: with the
    // medium at hand the update is enough.
    record(3, 1, ProductDownload::FullProduct, ProductDownload::NotStarted, "1.1.0");

    orchestrator.deploy(id(1));
    EXPECT_EQ(scheduler.calls, (QStringList{"enqueue 02"}));
    orchestrator.pause(upid(1));
    // Pausing goes by product, so all three of its downloads are named, including the one from the
    // medium and the one that was not started. mid(1) skips the earlier "enqueue 02".
    EXPECT_EQ(scheduler.calls.mid(1), (QStringList{"pause 01", "pause 02", "pause 03"}));

    update.state = ProductDownload::Complete;
    downloads.setDownload(update);
    EXPECT_EQ(enqueuedInstallers(), (QStringList{"Product D 1.0.0"}));
    EXPECT_TRUE(installations.installation(upid(1)).artifact.isLocal);
    // The first success is an intermediate step: it queues the update and must stay without a
    // message.
    installations.setSucceeded(upid(1));
    EXPECT_EQ(enqueuedInstallers(), (QStringList{"Product D 1.0.0", "Product D 1.1.0"}));
    EXPECT_TRUE(messages.isEmpty());
    installations.setSucceeded(upid(1));
    EXPECT_EQ(messages, (QStringList{"Install successful | Product D was successfully installed"}));
}

// An update deployment goes the same way as an installation but is reported in its own words.
// Product 3 has no stored download, so it adds neither an installer nor a message.
TEST_F(Orchestrator, UpdatesAreReportedWithTheEnginesName)
{
    record(1, 4, ProductDownload::Update, ProductDownload::Complete, "2.0.0");
    relevant.updates = {{upid(4), 1, 2}, {upid(3), 0, 2}}; // 3 has a broken folder
    orchestrator.deployAllFromAvailableUpdates();
    EXPECT_EQ(enqueuedInstallers(), (QStringList{"Product A 2.0.0"}));
    installations.setSucceeded(upid(4));
    EXPECT_EQ(messages, (QStringList{"Update successful | Product A was successfully updated"}));
    orchestrator.cancel(upid(4)); // finished: nothing to cancel
    EXPECT_TRUE(scheduler.calls.isEmpty());
}

} // namespace
