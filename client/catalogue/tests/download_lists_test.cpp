// The three product lists: the row status table, the roles, applying rebuilt lists row by row
// under the model tester, reading every role from QML, and the rebuild across threads.
#include "CatalogueFakes.h"

#include "DeployableProductsAvailableCheck.h"
#include "DeployableProductsAvailableViewModel.h"
#include "DeployableProductsAvailableViewModelConnector.h"
#include "DownloadListModel.h"
#include "DownloadListsBuilder.h"
#include "DownloadRows.h"
#include "ProductInstallationsModel.h"
#include "InstalledProductsModel.h"
#include "OwnedProductsModel.h"
#include "ProductDownloadsModel.h"
#include "ProductsModel.h"
#include "RealRelevantProductsModel.h"
#include "SyncDownloadsConnector.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace cataloguetest;
using client::DownloadListModel;
using client::ProductDownload;
using client::ProductInstallation;
using client::ProductList;
using Row = DownloadListModel::Download;

namespace {

// Gives each of its tests a fresh application object, which queued signals and the QML engine
// need. The builder and status tests do without one, as they call plain functions.
class ListsTest : public ::testing::Test {
protected:
    // Declared before the application because QCoreApplication keeps references to argc and argv:
    // they must be set up first and destroyed last, and members follow their declaration order.
    int argc = 1;
    // A writable array, since argv holds non-const pointers and a string literal would not
    // convert.
    char name[16] = "catalogue";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
};

// Fills in what the model tests tell rows apart by; the other fields keep their defaults, so a row
// is not deployable unless a test says so.
Row row(std::uint64_t id, const char* name, double progress = 0)
{
    Row made;
    made.downloadId = DownloadID(id);
    made.name = QString::fromLatin1(name);
    made.progress = progress;
    return made;
}

// Reads the names through index() and data() as a view does, so it checks what the model shows and
// not what was handed to it.
QStringList names(const DownloadListModel& list)
{
    QStringList out;
    for (int i = 0; i < list.rowCount(); ++i)
        out << list.data(list.index(i), Qt::DisplayRole).toString();
    return out;
}

} // namespace

// Walks the full product of lists, types, states, folder conditions and artifact matches, 3 × 2 ×
// 7 × 5 × 2 × 2 = 840 cases, and works out the expected status by its own short rules instead of a
// table of results.
TEST(RowStatus, EveryDownloadAndInstallationStateInEveryList)
{
    const UPID product = upid(1);
    const VersionNumber v = version("2.0.0");
    // Download state → full-product status; an update row adds 15.
    const std::pair<ProductDownload::eState, int> downloads[] = {
        {ProductDownload::NotStarted, 0}, {ProductDownload::Queued, 1}, {ProductDownload::Active, 2},
        {ProductDownload::Problem, 3}, {ProductDownload::Paused, 4}, {ProductDownload::Failed, 5},
        {ProductDownload::Complete, 6}};
    // Installation state → full-product status (0: the download decides).
    const std::pair<int, int> installations[] = {{0, 0}, {1, 7}, {2, 8}, {3, 9}, {4, 10}};
    // Collects the statuses that really came back, so that the two checks after the loops can tell
    // unused numbers from reachable ones.
    std::set<int> produced;
    for (const ProductList list : {ProductList::FullProducts, ProductList::Updates, ProductList::Installed})
        for (const auto type : {ProductDownload::FullProduct, ProductDownload::Update})
            for (const auto& [state, fromDownload] : downloads)
                for (const auto& [installState, fromInstallation] : installations)
                    for (const bool broken : {false, true})
                        for (const bool ownArtifact : {true, false}) {
                            ProductDownload download;
                            download.upid = product;
                            download.version = v;
                            download.type = type;
                            download.state = state;
                            ProductInstallation installation;
                            installation.artifact.upid = product;
                            // With 1.0.0 the installation record belongs to another version than
                            // the download's 2.0.0, so it must not colour this row.
                            installation.artifact.version = ownArtifact ? v : version("1.0.0");
                            installation.state = installState;
                            // The installation wins when it is for this very artifact and has a
                            // state of its own. A paused download (4) with installation state 2
                            // gives 8; with the foreign version it stays 4.
                            int expected = ownArtifact && fromInstallation ? fromInstallation : fromDownload;
                            // Zero is shared by both kinds and is not shifted: a queued update is
                            // 1 + 15 = 16, an installing one 8 + 15 = 23, but an update not yet
                            // started stays 0.
                            if (expected != 0 && type == ProductDownload::Update)
                                expected += 15;
                            // Broken folders matter in the installed list alone, and there they
                            // override whatever the download or the installation says.
                            if (list == ProductList::Installed && broken)
                                expected = 26;
                            const int status = client::rowStatus(list, download, installation, broken);
                            EXPECT_EQ(status, expected) << int(list) << " " << type << " " << state << " " << installState
                                                        << " " << broken << " " << ownArtifact;
                            produced.insert(status);
                        }
    // The gap between the two ranges: full products end at 10 and updates start at 1 + 15 = 16.
    for (int reserved = 11; reserved <= 15; ++reserved)
        EXPECT_EQ(produced.count(reserved), 0u) << reserved;
    // Zero, 1 to 10 for full products, 16 to 25 for updates and 26 for broken folders: 1 + 10 + 10
    // + 1 = 22.
    EXPECT_EQ(produced.size(), 22u) << "every status of the enumeration is reachable";
}

// A row can be deployed when it is not started, paused, failed or complete, or when its
// installation failed. Queued, active and problem downloads, running installations and finished
// ones cannot. The updates' set is the same one shifted by 15, apart from the shared 0, and the
// installed list offers nothing for deployment.
TEST(RowStatus, DeployableStatusesOfEachList)
{
    const std::set<int> full{0, 4, 5, 6, 10};
    const std::set<int> updates{0, 19, 20, 21, 25};
    for (int status = 0; status <= 26; ++status) {
        EXPECT_EQ(client::isDeployable(ProductList::FullProducts, status), full.count(status) == 1) << status;
        EXPECT_EQ(client::isDeployable(ProductList::Updates, status), updates.count(status) == 1) << status;
        EXPECT_FALSE(client::isDeployable(ProductList::Installed, status)) << status;
    }
}

TEST(RowValues, ImagesAreWebAddressesAndColoursAreColours)
{
    const QUrl service(QStringLiteral("https://api.velmora.example:8443/"));
    // A path with one leading slash is resolved against the service and keeps its port 8443;
    // absolute http and https addresses pass unchanged. Other schemes and plain text give an empty
    // string, and so does a value with two leading slashes, which would name another host instead
    // of a path.
    const std::pair<const char*, const char*> images[] = {
        {"/static/icons/a.png", "https://api.velmora.example:8443/static/icons/a.png"},
        {"https://cdn.example/a.png", "https://cdn.example/a.png"},
        {"http://cdn.example/a.png", "http://cdn.example/a.png"},
        {"file:///etc/passwd", ""},
        {"qrc:/images/logo.png", ""},
        {"//evil.example/a.png", ""},
        {"javascript:alert(1)", ""},
        {"not a url", ""},
        {"", ""},
    };
    for (const auto& [value, expected] : images)
        EXPECT_EQ(client::imageUrl(QString::fromLatin1(value), service), QString::fromLatin1(expected)) << value;
    // A colour is a hash sign with exactly six or eight hexadecimal digits, and its letter case is
    // kept. The short form, colour names and trailing text come back empty.
    const std::pair<const char*, const char*> colours[] = {
        {"#1a2B3c", "#1a2B3c"}, {"#801a2b3c", "#801a2b3c"}, {"#123", ""}, {"red", ""}, {"#1a2b3g", ""}, {"#1a2b3c;x", ""}};
    for (const auto& [value, expected] : colours)
        EXPECT_EQ(client::colourText(QString::fromLatin1(value)), QString::fromLatin1(expected)) << value;
}

namespace {

// A small catalogue: which products land in which list, and what their rows say of installers,
// libraries and install media.
struct Catalogue {
    client::DownloadListsInput input;
    // Kept outside the input and read through the callback during a build, so a test can change an
    // installation between builds without touching the input.
    std::map<UPID, ProductInstallation> installations;

    // The callback captures this object, so a Catalogue must stay where it was made; a copy would
    // go on reading the installations of the original. A product without a record gets a default
    // one.
    Catalogue()
    {
        input.installation = [this](const UPID& product) {
            const auto found = installations.find(product);
            return found == installations.end() ? ProductInstallation() : found->second;
        };
    }
    // Ownership and installation are independent: a product can be owned, installed, both or
    // neither, and passing a version is what makes it installed.
    void product(int n, const char* name, std::int32_t type, bool owned, const char* installedVersion = nullptr)
    {
        client::ProductsListEntry entry;
        entry.upid = upid(n);
        entry.name = QString::fromLatin1(name);
        entry.type = type;
        input.products.append(entry);
        if (owned)
            input.owned.append({upid(n), 0});
        if (installedVersion) {
            client::InstalledProduct installed;
            installed.upid = upid(n);
            installed.version = version(installedVersion);
            input.installed.append(installed);
        }
    }
    // What a rescan of the machine finds: product n alone, at the version given.
    void rescanned(int n, const char* installedVersion)
    {
        client::InstalledProduct installed;
        installed.upid = upid(n);
        installed.version = version(installedVersion);
        input.installed.clear();
        input.installed.append(installed);
    }
    // Adds a download at version 2.0.0 in its default state. The returned reference is meant for
    // adjusting the record in the same statement or just after.
    ProductDownload& record(std::uint64_t id, int n, ProductDownload::eType type, quint64 size)
    {
        ProductDownload made;
        made.downloadId = DownloadID(id);
        made.upid = upid(n);
        made.type = type;
        made.version = version("2.0.0");
        made.installerSize = size;
        input.downloads.append(made);
        return input.downloads.last();
    }
    // An install medium is a full-product record that is complete from the start and has size 0,
    // as nothing has to be fetched. Its version 5.1.0 is what a following update names as its base
    // version.
    ProductDownload& medium(std::uint64_t id, int n)
    {
        ProductDownload& made = record(id, n, ProductDownload::FullProduct, 0);
        made.version = version("5.1.0");
        made.state = ProductDownload::Complete;
        made.isFromMedia = true;
        made.mediaVolume = "D:/";
        made.mediaName = "Keystone Studio";
        return made;
    }
    // By identifier: later records move the vector's storage.
    ProductDownload& at(std::uint64_t id)
    {
        // The identifier must exist, since the search result is dereferenced unchecked. The
        // non-const begin() also detaches the vector if its storage is shared, so the change lands
        // in this input alone.
        return *std::find_if(input.downloads.begin(), input.downloads.end(),
            [id](const ProductDownload& r) { return r.downloadId == DownloadID(id); });
    }
};

// The pointer leads into the vector passed in, so it is good until those lists are rebuilt; null
// means that no row has the name.
const Row* find(const QVector<Row>& rows, const char* name)
{
    for (const Row& r : rows)
        if (r.name == QLatin1String(name))
            return &r;
    return nullptr;
}

} // namespace

TEST(DownloadListsBuilder, LibrariesInstallersAndInstallMediaInTheirLists)
{
    constexpr std::int32_t plugin = 8, library = client::kContentLibraryProductType;
    Catalogue c;
    c.product(1, "Grainfield", plugin, true);
    c.record(11, 1, ProductDownload::FullProduct, 1000);
    c.product(2, "Deep Strings", library, true);
    c.product(3, "Tape Choir", library, true);
    c.record(13, 3, ProductDownload::FullProduct, 500);
    // Owned, but with no record and not a library, so there is nothing to install or import and no
    // list should show it.
    c.product(4, "Plain Synth", plugin, true);
    c.product(5, "Keystone Piano", plugin, true);
    c.medium(15, 5);
    c.product(6, "Keystone Organ", plugin, true);
    c.medium(16, 6);
    // Its base version equals the medium's 5.1.0, which ties the update to the medium: the organ's
    // row then has source 2 and 300 bytes to download, where the piano with a medium alone has
    // source 1 and none.
    c.record(17, 6, ProductDownload::Update, 300).baseVersion = version("5.1.0");
    // Installed without being owned, which is enough for the installed list.
    c.product(7, "Room Tone", library, false, "1.0.0");
    c.product(8, "Lowtide", plugin, true, "1.0.0");
    c.record(18, 8, ProductDownload::FullProduct, 2000);

    struct Expected {
        const char* name;
        int product;
        ProductList list;
        std::uint64_t downloadId; // 0: the product's own identifier
        bool artifactAvailable, productIsImportable, deployable;
        int status, deploymentSource;
        const char* mediaName;
        quint64 downloadBytes;
    };
    // The two libraries show that importing and installing are separate: Deep Strings has no
    // installer, so it can be imported but not deployed, while Tape Choir with one can do both.
    // The media rows start at status 6 because their record is already complete.
    const Expected expected[] = {
        {"Grainfield", 1, ProductList::FullProducts, 11, true, false, true, 0, 0, "", 1000},
        {"Deep Strings", 2, ProductList::FullProducts, 0, false, true, false, 0, 0, "", 0},
        {"Tape Choir", 3, ProductList::FullProducts, 13, true, true, true, 0, 0, "", 500},
        {"Keystone Piano", 5, ProductList::FullProducts, 15, true, false, true, 6, 1, "Keystone Studio", 0},
        {"Keystone Organ", 6, ProductList::FullProducts, 16, true, false, true, 6, 2, "Keystone Studio", 300},
        {"Room Tone", 7, ProductList::Installed, 0, false, true, false, 0, 0, "", 0},
        {"Lowtide", 8, ProductList::Installed, 18, true, false, false, 0, 0, "", 2000},
    };
    // One builder serves the whole test, because the rows that must stay later depend on what it
    // remembers from earlier builds.
    client::DownloadListsBuilder builder;
    client::DownloadLists lists = builder.build(c.input);
    // Captures the lists by reference and returns a reference, so no rows are copied.
    const auto rowsOf = [&lists](ProductList list) -> const QVector<Row>& {
        return list == ProductList::FullProducts ? lists.fullProducts : list == ProductList::Updates ? lists.updates
                                                                                                     : lists.installed;
    };
    EXPECT_EQ(lists.fullProducts.size(), 5);
    EXPECT_EQ(lists.updates.size(), 0) << "an update that follows a medium is no update of an installed product";
    EXPECT_EQ(lists.installed.size(), 2);
    EXPECT_FALSE(find(lists.fullProducts, "Plain Synth")) << "neither an installer nor a library";
    // Grainfield, Tape Choir, Keystone Piano and Keystone Organ; Deep Strings is the fifth row and
    // is left out of the count.
    EXPECT_EQ(lists.deployableFullProducts, 4) << "a library without an installer is added, never installed by all";
    for (const Expected& want : expected) {
        const Row* got = find(rowsOf(want.list), want.name);
        ASSERT_TRUE(got) << want.name;
        // A row without a download record still needs an identifier, so it takes one made from the
        // product's own.
        EXPECT_EQ(got->downloadId, want.downloadId ? DownloadID(want.downloadId) : DownloadID(upid(want.product))) << want.name;
        EXPECT_EQ(got->artifactAvailable, want.artifactAvailable) << want.name;
        EXPECT_EQ(got->productIsImportable, want.productIsImportable) << want.name;
        EXPECT_EQ(got->deployable, want.deployable) << want.name;
        EXPECT_EQ(got->status, want.status) << want.name;
        EXPECT_EQ(got->deploymentSource, want.deploymentSource) << want.name;
        EXPECT_EQ(got->localInstallMediaName, QString::fromLatin1(want.mediaName)) << want.name;
        EXPECT_EQ(got->downloadBytes, want.downloadBytes) << want.name;
    }

    // The update after the medium downloads: the medium's row follows it.
    ProductDownload& afterMedium = c.at(17);
    afterMedium.state = ProductDownload::Active;
    afterMedium.bytesTotal = 300;
    afterMedium.bytesDone = 100;
    afterMedium.secondsRemaining = 4;
    lists = builder.build(c.input);
    const Row* organ = find(lists.fullProducts, "Keystone Organ");
    ASSERT_TRUE(organ);
    // The status is the full product's 2 and not the update's 17, since the row stands for the
    // medium and the update is just part of installing it. The remaining bytes are 300 - 100 = 200
    // and the progress is 100 / 300.
    EXPECT_EQ(organ->status, DownloadListModel::FullProductDownloadActiveStatus);
    EXPECT_EQ(organ->totalBytes, 300u);
    EXPECT_EQ(organ->remainingBytes, 200u);
    EXPECT_EQ(organ->remainingSeconds, 4);
    EXPECT_DOUBLE_EQ(organ->progress, 1.0 / 3);

    // The library is added from its folder: 9, and the row stays once the scan finds it installed.
    ProductInstallation added;
    // This library has no download record at all, so the success can come from nowhere but the
    // installation.
    added.artifact.upid = upid(2);
    added.artifact.type = ProductDownload::ContentLibrary;
    added.state = ProductInstallation::Succeeded;
    added.isContent = 1;
    c.installations[upid(2)] = added;
    lists = builder.build(c.input);
    ASSERT_TRUE(find(lists.fullProducts, "Deep Strings"));
    EXPECT_EQ(find(lists.fullProducts, "Deep Strings")->status, DownloadListModel::FullProductInstallSuccessStatus);
    client::InstalledProduct nowInstalled;
    nowInstalled.upid = upid(2);
    c.input.installed.append(nowInstalled);
    lists = builder.build(c.input);
    ASSERT_TRUE(find(lists.fullProducts, "Deep Strings"));
    // Being installed would normally take the product out of the full-product list, as it does
    // with Lowtide below; the success of this run keeps it there while the installed list gains
    // its own row.
    EXPECT_EQ(find(lists.fullProducts, "Deep Strings")->status, DownloadListModel::FullProductInstallSuccessStatus);
    EXPECT_TRUE(find(lists.installed, "Deep Strings"));
    EXPECT_FALSE(find(lists.fullProducts, "Lowtide")) << "an installed product's installer is no full-product row";
}

// The engine's recheck stops offering an update once it is installed; the row of one installed
// this run stays with its success, the row of a failed one goes with the offer.
TEST(DownloadListsBuilder, AnUpdateInstalledThisRunOutlivesItsOffer)
{
    // The two cases differ in the installation state alone, so the outcome after the offer goes
    // shows what keeps a row.
    struct Case {
        const char* name;
        qint32 installationState;
        int status; // while offered
        bool stays;
    };
    const Case cases[] = {
        {"installed", ProductInstallation::Succeeded, DownloadListModel::UpdateInstallSuccessStatus, true},
        {"failed", ProductInstallation::Failed, DownloadListModel::UpdateInstallFailedStatus, false},
    };
    for (const Case& test : cases) {
        Catalogue c;
        c.product(1, "Lowtide", 8, true, "1.0.0");
        c.record(11, 1, ProductDownload::Update, 400).state = ProductDownload::Complete;
        ProductInstallation installation;
        installation.artifact.upid = upid(1);
        // Equal to the version of the offered record; with another version the installation would
        // not count for this row.
        installation.artifact.version = version("2.0.0");
        installation.state = test.installationState;
        c.installations[upid(1)] = installation;
        client::DownloadListsBuilder builder;
        client::DownloadLists lists = builder.build(c.input);
        ASSERT_EQ(lists.updates.size(), 1) << test.name;
        EXPECT_EQ(lists.updates[0].status, test.status) << test.name;

        // The offer goes, and the rescan reads the new version.
        c.input.downloads.clear();
        c.rescanned(1, "2.0.0");
        lists = builder.build(c.input);
        // The second build starts from what the first one kept, so a row that was held over for
        // one build only would be missing here.
        lists = builder.build(c.input);
        ASSERT_EQ(lists.updates.size(), test.stays ? 1 : 0) << test.name;
        EXPECT_EQ(lists.installed.size(), 1) << test.name;
        if (!test.stays)
            continue;
        EXPECT_EQ(lists.updates[0].status, DownloadListModel::UpdateInstallSuccessStatus);
        // The held row keeps the identifier of the withdrawn record but can no longer be deployed,
        // so it adds nothing to the count.
        EXPECT_EQ(lists.updates[0].downloadId, DownloadID(11));
        EXPECT_FALSE(lists.updates[0].deployable);
        EXPECT_EQ(lists.deployableUpdates, 0);
    }
}

// The rescan that confirms an installation lists the product installed, and the engine's recheck
// may stop offering it, before the installation's success arrives: a row whose installation runs
// stays through any of these orderings and ends with its success; a failed one goes with its offer.
TEST(DownloadListsBuilder, ARowStaysWhileItsInstallationRunsWhateverComesFirst)
{
    // The values index stepNames, so both must keep the same order.
    enum Step {
        Installing,
        Succeeded,
        Failed,
        ListedInstalled,
        OfferGone
    };
    const char* const stepNames[] = {"installing", "succeeded", "failed", "listed installed", "offer gone"};
    // Lies outside the statuses, which start at 0, and so cannot be mistaken for one.
    constexpr int gone = -1;
    struct Case {
        const char* name;
        std::vector<std::pair<Step, int>> steps; // the status of a full product's row after each, or gone
    };
    // Each case starts with the installation running. The first three bring the same events in
    // different orders and must all end at 9. The last two differ in when the offer goes: after
    // the failure the row shows 10 until then, and before it the row is held at 8 and vanishes
    // with the failure, as nothing is left to retry.
    const Case cases[] = {
        {"listed installed before the success", {{Installing, 8}, {ListedInstalled, 8}, {Succeeded, 9}, {OfferGone, 9}}},
        {"offer gone before the success", {{Installing, 8}, {OfferGone, 8}, {Succeeded, 9}, {ListedInstalled, 9}}},
        {"both before the success", {{Installing, 8}, {OfferGone, 8}, {ListedInstalled, 8}, {Succeeded, 9}}},
        {"failed, then the offer goes", {{Installing, 8}, {Failed, 10}, {OfferGone, gone}}},
        {"the offer goes, then failed", {{Installing, 8}, {OfferGone, 8}, {Failed, gone}}},
    };
    for (const bool isUpdate : {false, true})
        for (const Case& test : cases) {
            const std::string name = std::string(isUpdate ? "update, " : "full product, ") + test.name;
            Catalogue c;
            // An update needs an older installed version to apply to, while the full product must
            // start uninstalled to get a row in its list.
            c.product(1, "Grainfield", 8, true, isUpdate ? "1.0.0" : nullptr);
            c.record(11, 1, isUpdate ? ProductDownload::Update : ProductDownload::FullProduct, 400).state =
                ProductDownload::Complete;
            // References into a std::map stay valid, so the steps below can go on changing the
            // state through this one.
            ProductInstallation& installation = c.installations[upid(1)];
            installation.artifact.upid = upid(1);
            installation.artifact.version = version("2.0.0");
            client::DownloadListsBuilder builder;
            for (const auto& [step, fullStatus] : test.steps) {
                switch (step) {
                case Installing: installation.state = ProductInstallation::Installing; break;
                case Succeeded: installation.state = ProductInstallation::Succeeded; break;
                case Failed: installation.state = ProductInstallation::Failed; break;
                case OfferGone: c.input.downloads.clear(); break;
                case ListedInstalled: c.rescanned(1, "2.0.0"); break;
                }
                // Twice: a row must not leave on the build after the one that kept it.
                for (int build = 0; build < 2; ++build) {
                    const client::DownloadLists lists = builder.build(c.input);
                    const QVector<Row>& rows = isUpdate ? lists.updates : lists.fullProducts;
                    // The product has one kind of record, so the other list has to stay empty; a
                    // row there would mean that a held row changed its list.
                    const QVector<Row>& other = isUpdate ? lists.fullProducts : lists.updates;
                    EXPECT_TRUE(other.isEmpty()) << name << ", " << stepNames[step];
                    if (fullStatus == gone) {
                        EXPECT_TRUE(rows.isEmpty()) << name << ", " << stepNames[step];
                        continue;
                    }
                    EXPECT_EQ(rows.size(), 1) << name << ", " << stepNames[step];
                    // EXPECT_EQ does not end the test, so this keeps the checks below from reading
                    // a row that is not there.
                    if (rows.size() != 1)
                        continue;
                    // The table holds full-product numbers; installing is 8 there and 8 + 15 = 23
                    // for an update.
                    EXPECT_EQ(rows[0].status, isUpdate ? fullStatus + 15 : fullStatus) << name << ", " << stepNames[step];
                    EXPECT_EQ(rows[0].downloadId, DownloadID(11)) << name << ", " << stepNames[step];
                    // A failed installation can be tried again while its offer stands. Running and
                    // finished ones cannot, whether offered or held.
                    EXPECT_EQ(rows[0].deployable, fullStatus == 10) << name << ", " << stepNames[step];
                }
            }
        }
}

// A product installed and then updated in this run, step by step as the installations, the
// rescans and the engine's rechecks come: the installed row is the product itself (its name, its
// installer's size and identifier) and follows the update only while that runs; the finished rows
// keep their success, whatever the product's installation record says later, until they are
// forgotten. A refresh may forget them before the recheck withdraws the update's offer: the
// finished row must not come back with the offer, nor stay once the offer goes.
TEST(DownloadListsBuilder, InstalledAndUpdatedInOneRunTheRowsKeepTheirSuccessAndTheInstalledRowIsTheProduct)
{
    // Runs the same history twice with two endings, which differ in whether the finished rows are
    // forgotten before or after the update's offer goes.
    for (const bool forgottenWhileOffered : {false, true}) {
        constexpr int gone = -1;
        Catalogue c;
        c.product(1, "", 8, true); // the engine knows no name yet: the records' titles stand in
        c.record(11, 1, ProductDownload::FullProduct, 1000).displayName = "Grainfield";
        client::DownloadListsBuilder builder;
        const auto installation = [&](const char* installed, qint32 state) {
            // A product has one installation record. The update's 2.1.0 overwrites the installer's
            // 2.0.0, so from then on the finished full-product row can keep its 9 only because the
            // builder remembers it.
            ProductInstallation& record = c.installations[upid(1)];
            record.artifact.upid = upid(1);
            record.artifact.version = version(installed);
            record.state = state;
        };
        const auto scanned = [&](const char* installed) { c.rescanned(1, installed); };
        // Each change builds on the ones before it, so the steps work in their given order alone.
        struct Step {
            const char* name;
            std::function<void()> change;
            int full, update, installed; // each list's status of the product, or gone
            quint64 installedBytes;
        };
        // The installed row changes its source on the way. After the first rescan it shows the
        // installer's 1000 bytes and status 0; while the update runs it shows that one's 400 bytes
        // with 2 + 15 = 17, then 23 and 24. Once the scan reads 2.1.0 it returns to 0 and 1000,
        // while the update row keeps its 24.
        const Step steps[] = {
            {"offered", [] {}, 0, gone, gone, 0},
            {"installed", [&] {
                 c.at(11).state = ProductDownload::Complete;
                 installation("2.0.0", ProductInstallation::Succeeded);
             },
                9, gone, gone, 0},
            {"rescanned, update offered", [&] {
                 scanned("2.0.0");
                 ProductDownload& update = c.record(12, 1, ProductDownload::Update, 400);
                 update.version = version("2.1.0");
                 update.displayName = "Grainfield Update";
             },
                9, 0, 0, 1000},
            {"update downloading", [&] {
                 ProductDownload& update = c.at(12);
                 update.state = ProductDownload::Active;
                 update.bytesDone = 100;
                 update.bytesTotal = 400;
             },
                9, 17, 17, 400},
            {"update installing", [&] {
                 c.at(12).state = ProductDownload::Complete;
                 c.at(12).bytesDone = 400;
                 installation("2.1.0", ProductInstallation::Installing);
             },
                9, 23, 23, 400},
            {"update installed", [&] { installation("2.1.0", ProductInstallation::Succeeded); }, 9, 24, 24, 400},
            {"update rescanned", [&] { scanned("2.1.0"); }, 9, 24, 0, 1000},
        };
        // Removing the last record takes away the update, which was added after the installer. Its
        // row stays at 24 until it is forgotten, and the installed row is untouched by either
        // step.
        const Step withdrawnThenForgotten[] = {
            {"update no longer offered", [&] { c.input.downloads.removeLast(); }, 9, 24, 0, 1000},
            {"forgotten", [&] { builder.forgetFinishedRows(); }, gone, gone, 0, 1000},
        };
        // Here the record is still complete and its installation still says success when the rows
        // are forgotten. A builder that simply worked the row out again would bring 24 back, so it
        // has to remember that this one was dismissed.
        const Step forgottenThenWithdrawn[] = {
            {"forgotten while the update is offered", [&] { builder.forgetFinishedRows(); }, gone, gone, 0, 1000},
            {"offer unchanged", [] {}, gone, gone, 0, 1000},
            {"update no longer offered after the refresh", [&] { c.input.downloads.removeLast(); }, gone, gone, 0, 1000},
        };
        // Holds pointers, so the steps are not copied; the arrays they lead into live until the
        // end of this pass.
        std::vector<const Step*> walk;
        for (const Step& step : steps)
            walk.push_back(&step);
        if (forgottenWhileOffered)
            for (const Step& step : forgottenThenWithdrawn)
                walk.push_back(&step);
        else
            for (const Step& step : withdrawnThenForgotten)
                walk.push_back(&step);
        const auto statusIn = [](const QVector<Row>& rows) { return rows.isEmpty() ? gone : rows[0].status; };
        for (const Step* at : walk) {
            const Step& step = *at;
            // Applied once, outside the build loop: repeating a change such as removeLast() would
            // take a second record away.
            step.change();
            // Twice: what a row shows must not change on the build after the one that made it.
            for (int build = 0; build < 2; ++build) {
                const client::DownloadLists lists = builder.build(c.input);
                EXPECT_EQ(statusIn(lists.fullProducts), step.full) << step.name;
                EXPECT_EQ(statusIn(lists.updates), step.update) << step.name;
                EXPECT_EQ(statusIn(lists.installed), step.installed) << step.name;
                if (step.full == DownloadListModel::FullProductInstallSuccessStatus) {
                    EXPECT_FALSE(lists.fullProducts[0].deployable) << step.name << ": an installed product is not offered again";
                }
                // Nothing is installed before the first rescan, so there is no row to look at in
                // the first two steps.
                if (lists.installed.isEmpty())
                    continue;
                const Row& installed = lists.installed[0];
                EXPECT_EQ(installed.name, "Grainfield") << step.name;
                EXPECT_EQ(installed.downloadId, DownloadID(11)) << step.name << ": re-installed from its own installer";
                EXPECT_EQ(installed.totalBytes, step.installedBytes) << step.name;
                // This is the version of the product's own installer, so it stays 2.0.0 even after
                // the scan has found 2.1.0.
                EXPECT_EQ(installed.version, "2.0.0") << step.name;
            }
        }
    }
}

// A builder that takes unchanged rows over must hand out what a fresh one makes, after any change.
TEST(DownloadListsBuilder, TakenOverRowsAreThoseAFreshBuildMakes)
{
    // Holds one product of each kind the builder treats differently: a plain installer, a library
    // without one, an installed product with both an update and an installer, and a medium
    // followed by an update.
    Catalogue c;
    c.product(1, "Grainfield", 8, true);
    c.record(11, 1, ProductDownload::FullProduct, 1000);
    c.product(2, "Deep Strings", client::kContentLibraryProductType, true);
    c.product(3, "Lowtide", 8, true, "1.0.0");
    c.record(13, 3, ProductDownload::Update, 400);
    c.record(14, 3, ProductDownload::FullProduct, 900);
    c.product(4, "Keystone Organ", 8, true);
    c.medium(15, 4);
    c.record(16, 4, ProductDownload::Update, 300).baseVersion = version("5.1.0");
    c.input.serviceUrl = QUrl("https://api.velmora.example/");

    // The assertion on the size leaves just this lambda, but that is enough to keep the loop
    // within both vectors. The deployable flag has no role, so it is compared separately.
    const auto sameRows = [](const QVector<Row>& a, const QVector<Row>& b, const char* step) {
        ASSERT_EQ(a.size(), b.size()) << step;
        for (int i = 0; i < a.size(); ++i) {
            for (int role : DownloadListModel::allRoles())
                EXPECT_EQ(a[i].value(role), b[i].value(role)) << step << " row " << i << " role " << role;
            EXPECT_EQ(a[i].deployable, b[i].deployable) << step << " row " << i;
        }
    };
    // The steps add up, and each changes a different input that a reused row may depend on. None
    // finishes an installation or withdraws the offer of a running one, because then the kept
    // builder would rightly hold rows that a fresh one cannot know.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing", [] {}},
        {"progress", [&] { c.at(11).state = ProductDownload::Active; c.at(11).bytesDone = 10; c.at(11).bytesTotal = 1000; }},
        {"more progress", [&] { c.at(11).bytesDone = 500; }},
        {"installation", [&] {
             ProductInstallation installing;
             installing.artifact.upid = upid(3);
             installing.artifact.version = version("2.0.0");
             installing.state = ProductInstallation::Installing;
             c.installations[upid(3)] = installing;
         }},
        {"name", [&] { c.input.products[0].name = "Grainfield 2"; }},
        {"folder", [&] { c.input.installed[0].contentDirState = client::InstalledProduct::Broken; }},
        {"resources", [&] { c.input.resources[upid(2)] = {{UPID(), "listIcon", "", "image", "/icons/deep.png"}}; }},
        {"service", [&] { c.input.serviceUrl = QUrl("https://other.velmora.example/"); }},
        {"update after medium", [&] { c.at(16).state = ProductDownload::Queued; }},
        {"record gone", [&] { c.input.downloads.removeAt(0); }},
        {"product owned no more", [&] { c.input.owned.removeFirst(); }},
    };
    client::DownloadListsBuilder kept;
    client::DownloadLists last = kept.build(c.input);
    for (const auto& [step, change] : steps) {
        change();
        const client::DownloadLists now = kept.build(c.input);
        // A temporary builder has no memory, so its result depends on the current input alone and
        // serves as the reference.
        const client::DownloadLists fresh = client::DownloadListsBuilder().build(c.input);
        sameRows(now.fullProducts, fresh.fullProducts, step);
        sameRows(now.updates, fresh.updates, step);
        sameRows(now.installed, fresh.installed, step);
        EXPECT_EQ(now.deployableFullProducts, fresh.deployableFullProducts) << step;
        EXPECT_EQ(now.deployableUpdates, fresh.deployableUpdates) << step;
        last = now;
    }
    // Nothing changed: the lists are the very vectors of the last build.
    const client::DownloadLists again = kept.build(c.input);
    // Checks shared storage and not mere equality, which proves that an unchanged input costs no
    // new vector.
    EXPECT_TRUE(again.fullProducts.isSharedWith(last.fullProducts));
    EXPECT_TRUE(again.updates.isSharedWith(last.updates));
    EXPECT_TRUE(again.installed.isSharedWith(last.installed));
}

TEST_F(ListsTest, RoleNamesAndTheIdentifierReadBack)
{
    DownloadListModel list;
    const auto roles = list.roleNames();
    // One name on the display role and 36 more counted from Qt::UserRole, which is 256. With this
    // size fixed, finding the 37 names listed below also proves that there are no others.
    EXPECT_EQ(roles.size(), 37);
    EXPECT_EQ(roles.value(Qt::DisplayRole), "name");
    EXPECT_EQ(roles.value(257), "downloadID");
    EXPECT_EQ(roles.value(260), "status");
    const QList<QByteArray> expected = {"name", "status", "version", "installedVersion", "totalBytes", "downloadBytes",
        "remainingSeconds", "remainingBytes", "progress", "deploymentSource", "localInstallMediaName", "failureReason",
        "company", "vendor", "website", "bundleName", "listIcon", "listIconHiRes", "cardIcon", "cardIconHiRes",
        "headerImage", "headerImageHiRes", "headerBackgroundColor", "descriptionShort", "isPlayer", "upid", "downloadID",
        "contentDir", "installDir", "installDirVst", "installDirVst64", "contentDirBroken", "installDirBroken",
        "installDirVstBroken", "installDirVst64Broken", "artifactAvailable", "productIsImportable"};
    for (const QByteArray& name : expected)
        EXPECT_TRUE(roles.values().contains(name)) << name.constData();
    for (int role : roles.keys())
        EXPECT_TRUE(role == 0 || (role >= 256 && role < 256 + 36)) << role;

    // The identifier leaves the model as text, and parsing that text must give the same one back,
    // or QML could not name a download to the code behind it.
    const DownloadID id = DownloadID::next();
    Row made = row(0, "A");
    made.downloadId = id;
    list.apply({made});
    const QString text = list.data(list.index(0), DownloadListModel::DownloadIDRole).toString();
    EXPECT_EQ(DownloadID::fromString(text.toStdString()), id);
    // The list has one row, so index 1 is past the end and must give an invalid value.
    EXPECT_FALSE(list.data(list.index(1), Qt::DisplayRole).isValid());
}

TEST_F(ListsTest, ApplyingListsMovesInsertsRemovesAndAnnouncesOnlyChangedRoles)
{
    DownloadListModel list;
    // Ends the process at the first signal that breaks the model rules, such as an insertion
    // announced with wrong rows.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Must stay at zero: after a reset a view would drop its selection and scroll position and
    // build its rows anew.
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&list, &DownloadListModel::countChanged);
    QSignalSpy deployable(&list, &DownloadListModel::deployableCountChanged);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    Row a = row(1, "A"), b = row(2, "B"), c = row(3, "C"), d = row(4, "D");
    a.deployable = true;
    // The sizes run from 0 to 3, 2, 3, 1, 4 and 0, so each step changes the count once. A is the
    // only deployable row: it is there for three steps, away, back and away again, which makes
    // four changes of the deployable count.
    const QVector<QVector<Row>> script = {
        {a, b, c}, // rows in
        {a, c}, // one out
        {c, a, d}, // moved and in
        {d}, // two out
        {a, b, c, d}, // back
        {},
    };
    for (const auto& step : script) {
        list.apply(step);
        QStringList want;
        for (const Row& r : step)
            want << r.name;
        EXPECT_EQ(names(list), want);
        EXPECT_EQ(list.rowCount(), step.size());
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(counts.count(), 6) << "every step changes the count";
    EXPECT_EQ(deployable.count(), 4) << "A's coming and going, once per change: 1, 0, 1, 0";

    list.apply({a, b, c});
    // Discards what the setup may have announced, so the next count belongs to the one changed
    // row.
    changed.clear();
    Row progressing = b;
    progressing.progress = 0.5;
    progressing.downloadBytes = 50;
    list.apply({a, progressing, c});
    ASSERT_EQ(changed.count(), 1) << "progress of one row touches only that row";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    const auto roles = changed.at(0).at(2).value<QVector<int>>();
    // The comparison includes the order, so the changed roles have to be listed with the bytes
    // before the progress.
    EXPECT_EQ(roles, (QVector<int>{DownloadListModel::DownloadBytesRole, DownloadListModel::ProgressRole}));
    EXPECT_DOUBLE_EQ(list.data(list.index(1), DownloadListModel::ProgressRole).toDouble(), 0.5);
    EXPECT_EQ(list.deployableCount(), 1);
}

TEST_F(ListsTest, QmlReadsEveryRoleByName)
{
    // Declared before the engine, so the model outlives the engine that holds a pointer to it.
    DownloadListModel list;
    Row made = row(7, "Grainfield", 0.25);
    made.status = DownloadListModel::FullProductDownloadPausedStatus;
    made.version = "2.0.0";
    made.totalBytes = 4000;
    made.listIcon = "https://cdn.example/icon.png";
    made.isPlayer = true;
    made.installDirVst64Broken = true;
    list.apply({made});

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("listModel", &list);
    QStringList roleList;
    for (const QByteArray& name : list.roleNames().values())
        roleList << QString::fromLatin1(name);
    engine.rootContext()->setContextProperty("roleList", roleList);
    QQmlComponent component(&engine);
    // The Instantiator creates one delegate for the single row, and the delegate reads each role
    // by its bare name. A name that the model does not provide throws in the handler before the
    // last statement, which leaves "seen" empty. Delegates are created synchronously by default,
    // so the map is filled when create() returns.
    component.setData(R"(
import QtQml 2.2
Instantiator {
    property var seen: ({})
    model: listModel
    delegate: QtObject {
        Component.onCompleted: {
            var values = {}
            values["name"] = name; values["status"] = status; values["version"] = version
            values["installedVersion"] = installedVersion; values["totalBytes"] = totalBytes
            values["downloadBytes"] = downloadBytes; values["remainingSeconds"] = remainingSeconds
            values["remainingBytes"] = remainingBytes; values["progress"] = progress
            values["deploymentSource"] = deploymentSource; values["localInstallMediaName"] = localInstallMediaName
            values["failureReason"] = failureReason; values["company"] = company; values["vendor"] = vendor
            values["website"] = website; values["bundleName"] = bundleName; values["listIcon"] = listIcon
            values["listIconHiRes"] = listIconHiRes; values["cardIcon"] = cardIcon; values["cardIconHiRes"] = cardIconHiRes
            values["headerImage"] = headerImage; values["headerImageHiRes"] = headerImageHiRes
            values["headerBackgroundColor"] = headerBackgroundColor; values["descriptionShort"] = descriptionShort
            values["isPlayer"] = isPlayer; values["upid"] = upid; values["downloadID"] = downloadID
            values["contentDir"] = contentDir; values["installDir"] = installDir; values["installDirVst"] = installDirVst
            values["installDirVst64"] = installDirVst64; values["contentDirBroken"] = contentDirBroken
            values["installDirBroken"] = installDirBroken; values["installDirVstBroken"] = installDirVstBroken
            values["installDirVst64Broken"] = installDirVst64Broken; values["artifactAvailable"] = artifactAvailable
            values["productIsImportable"] = productIsImportable
            seen = values
        }
    }
}
)",
        QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const QVariantMap seen = root->property("seen").toMap();
    EXPECT_EQ(seen.size(), 37);
    for (const QString& role : roleList)
        EXPECT_TRUE(seen.contains(role)) << role.toStdString();
    EXPECT_EQ(seen.value("name").toString(), "Grainfield");
    // 4 is the paused status set above; the enumeration reaches QML as a plain number.
    EXPECT_EQ(seen.value("status").toInt(), 4);
    EXPECT_EQ(seen.value("totalBytes").toULongLong(), 4000u);
    EXPECT_DOUBLE_EQ(seen.value("progress").toDouble(), 0.25);
    EXPECT_EQ(seen.value("listIcon").toString(), "https://cdn.example/icon.png");
    EXPECT_TRUE(seen.value("isPlayer").toBool());
    EXPECT_TRUE(seen.value("installDirVst64Broken").toBool());
    EXPECT_EQ(seen.value("downloadID").toString(), QString::fromStdString(DownloadID(7).toString()));
}

TEST_F(ListsTest, TheListsAreRebuiltOnTheWorkerAndAppliedHere)
{
    FakeEasyPAL easyPal;
    client::ProductDownloadsModel downloads;
    client::ProductInstallationsModel installations;
    client::InstalledProductsModel installed;
    client::OwnedProductsModel owned;
    client::ProductsModel products(easyPal);
    client::RealRelevantProductsModel relevant(downloads, installed, installations);
    // These three and the view model stay in the test's thread, where a user interface would read
    // them, while the source models move to the worker.
    DownloadListModel updates, fullProducts, installedList;
    client::DeployableProductsAvailableCheck deployableCheck(downloads);
    client::DeployableProductsAvailableViewModel deployableView;
    client::DeployableProductsAvailableViewModelConnector deployableConnector(deployableView, deployableCheck);
    QAbstractItemModelTester t1(&updates), t2(&fullProducts), t3(&installedList);
    client::SyncDownloadsConnector connector(easyPal, downloads, installations, updates, fullProducts, installedList,
        deployableCheck, owned, installed, products, relevant);
    QThread worker;
    // Moved after the connectors are built. That works because an automatic connection compares
    // the threads at the moment of each signal, so results for the lists become queued once sender
    // and receiver are apart.
    for (QObject* object : std::initializer_list<QObject*>{&downloads, &installations, &installed, &owned, &products,
             &relevant, &deployableCheck, &connector})
        object->moveToThread(&worker);
    worker.start();
    // Runs the step in the connector's thread and returns when it is done, which makes it fine to
    // capture locals by reference. It would deadlock if called from the worker itself.
    const auto onWorker = [&](const std::function<void()>& step) {
        QMetaObject::invokeMethod(&connector, step, Qt::BlockingQueuedConnection);
    };

    FakeProduct grainfield;
    grainfield.name = "Grainfield";
    easyPal.setProduct(upid(1), grainfield);
    FakeProduct lowtide;
    lowtide.name = "Lowtide";
    easyPal.setProduct(upid(2), lowtide);
    onWorker([&] {
        products.refresh();
        // Both products are owned but just the second is installed. The first therefore becomes a
        // full-product row, and the second shows up as an update and as an installed product.
        owned.setProducts({{upid(1), 0}, {upid(2), 0}});
        client::InstalledProduct entry;
        entry.upid = upid(2);
        entry.version = version("1.0.0");
        installed.setProducts({entry});
        ProductDownload full;
        full.downloadId = DownloadID(11);
        full.upid = upid(1);
        full.type = ProductDownload::FullProduct;
        full.installerSize = 1000;
        downloads.setDownload(full);
        // Copied from the full product's record, so the identifier, product, type and version have
        // to be replaced; with the old identifier it would stand for the same download.
        ProductDownload update = full;
        update.downloadId = DownloadID(12);
        update.upid = upid(2);
        update.type = ProductDownload::Update;
        update.version = version("1.1.0");
        downloads.setDownload(update);
    });
    QSignalSpy installAll(&deployableView, &client::DeployableProductsAvailableViewModel::installAllEnabledChanged);
    // Waiting this way runs the event loop of this thread, without which the queued results from
    // the worker would not be delivered. It ends as soon as the condition holds, after 5 seconds
    // at the latest.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fullProducts.rowCount() == 1 && updates.rowCount() == 1 && installedList.rowCount() == 1; }, 5000));
    EXPECT_EQ(names(fullProducts), QStringList{"Grainfield"});
    EXPECT_EQ(names(updates), QStringList{"Lowtide"});
    EXPECT_EQ(names(installedList), QStringList{"Lowtide"});
    EXPECT_EQ(fullProducts.data(fullProducts.index(0), DownloadListModel::StatusRole).toInt(), 0);
    EXPECT_EQ(fullProducts.deployableCount(), 1);
    // The view model is fed by another route than the lists, so its flags can arrive later than
    // the rows and need a wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return deployableView.installAllEnabled() && deployableView.updateAllEnabled(); }, 5000));

    // A running download: only its row changes, and it is no longer deployable.
    onWorker([&] {
        // Takes a copy, changes it and sets it again under the same identifier, so the model
        // learns of the change. With 250 of 1000 bytes done the row must show progress 0.25 and
        // 750 bytes remaining.
        auto running = *downloads.download(DownloadID(11));
        running.state = ProductDownload::Active;
        running.bytesDone = 250;
        running.bytesTotal = 1000;
        downloads.setDownload(running);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fullProducts.data(fullProducts.index(0), DownloadListModel::StatusRole).toInt() == 2; }, 5000));
    EXPECT_DOUBLE_EQ(fullProducts.data(fullProducts.index(0), DownloadListModel::ProgressRole).toDouble(), 0.25);
    EXPECT_EQ(fullProducts.data(fullProducts.index(0), DownloadListModel::RemainingBytesRole).toULongLong(), 750u);
    // The only full product is now downloading, so nothing is left for an install-all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deployableView.installAllEnabled(); }, 5000));

    // The record vanishes: its row goes.
    onWorker([&] { downloads.remove(DownloadID(11)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fullProducts.rowCount() == 0; }, 5000));
    // The worker must have stopped before the test returns, since the models it works on and the
    // thread object itself are destroyed there.
    worker.quit();
    worker.wait();
}
