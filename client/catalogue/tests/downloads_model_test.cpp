// The downloads model: its lookups, its signals and readers on other threads while it changes.
#include "CatalogueFakes.h"

#include "ProductDownloadsModel.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace cataloguetest;
using client::ProductDownload;
using client::ProductDownloadsModel;

namespace {

// An empty base leaves baseVersion as a default VersionNumber, which marks an ordinary update; a
// non-empty one ties the update to the medium of that version. State and byte counts keep the
// defaults of ProductDownload, so a test that needs other values sets them on the returned copy.
ProductDownload record(std::uint64_t id, int product, ProductDownload::eType type, const char* versionText = "1.0.0",
    const char* base = "")
{
    ProductDownload made;
    made.downloadId = DownloadID(id);
    made.upid = upid(product);
    made.type = type;
    made.version = version(versionText);
    made.baseVersion = *base ? version(base) : VersionNumber();
    made.displayName = QStringLiteral("Product %1").arg(product);
    return made;
}

// Starts from a FullProduct record and marks it as read from a medium that is already Complete.
// The volume is what removeMedia() later matches on, so records made without one all belong to
// "D:/".
ProductDownload fromMedium(std::uint64_t id, int product, const char* versionText, const char* volume = "D:/")
{
    ProductDownload made = record(id, product, ProductDownload::FullProduct, versionText);
    made.isFromMedia = true;
    made.mediaVolume = QString::fromLatin1(volume);
    made.state = ProductDownload::Complete;
    return made;
}

} // namespace

TEST(ProductDownloadsModel, Lookups)
{
    ProductDownloadsModel model;
    // Three products cover the cases: product 1 has its own download and an ordinary update,
    // product 2 a medium of 2.0.0 and an update based on 2.0.0, product 3 a medium alone.
    model.setDownload(record(1, 1, ProductDownload::FullProduct));
    model.setDownload(record(2, 1, ProductDownload::Update, "1.1.0"));
    model.setDownload(fromMedium(3, 2, "2.0.0"));
    model.setDownload(record(4, 2, ProductDownload::Update, "2.0.5", "2.0.0"));
    model.setDownload(fromMedium(5, 3, "3.0.0"));

    EXPECT_EQ(model.download(DownloadID(2))->version, version("1.1.0"));
    // An unknown id still gives a pointer that can be dereferenced, to a record with default
    // values. Callers tell a miss by its type or its invalid id, not by a null check.
    const auto unknown = model.download(DownloadID(99));
    EXPECT_EQ(unknown->type, ProductDownload::UnknownType);
    EXPECT_EQ(unknown->state, ProductDownload::NotStarted);
    EXPECT_EQ(model.productDownload(upid(1))->downloadId, DownloadID(1));
    EXPECT_FALSE(model.productDownload(upid(2))->downloadId.isValid()) << "a medium's record is not the product's download";
    EXPECT_EQ(model.mediaDownload(upid(2))->downloadId, DownloadID(3));
    EXPECT_FALSE(model.mediaDownload(upid(1))->downloadId.isValid());

    // An empty base asks for the ordinary update, any other for the update that follows the medium
    // of that version. Product 1 does have a 1.0.0 record, but it is a download and not a medium,
    // so base "1.0.0" gives NoUpdateEntry; product 3 has the medium, so it gives
    // UpdateEntryWithoutDownload.
    const struct {
        int product;
        const char* base;
        ProductDownloadsModel::UpdateStatus status;
        std::uint64_t id;
    } updates[] = {
        {1, "", ProductDownloadsModel::UpdateFound, 2}, // the ordinary update
        {1, "1.0.0", ProductDownloadsModel::NoUpdateEntry, 0}, // no medium of that version
        {2, "2.0.0", ProductDownloadsModel::UpdateFound, 4}, // the update that follows the medium
        {2, "", ProductDownloadsModel::NoUpdateEntry, 0}, // no ordinary update
        {3, "3.0.0", ProductDownloadsModel::UpdateEntryWithoutDownload, 0}, // a medium, nothing offered after it
        {9, "", ProductDownloadsModel::NoUpdateEntry, 0},
    };
    for (const auto& c : updates) {
        const auto [status, found] = model.update(upid(c.product), *c.base ? version(c.base) : VersionNumber());
        EXPECT_EQ(status, c.status) << c.product << " " << c.base;
        // The record is read in the failing rows too, so update() must hand out a usable one with
        // every status. Its id then equals DownloadID(0).
        EXPECT_EQ(found->downloadId, DownloadID(c.id)) << c.product << " " << c.base;
    }

    EXPECT_EQ(model.upid(DownloadID(4)), upid(2));
    // Unlike download(), this lookup throws for an unknown id. The try block is written out
    // because the exact message is checked as well as the exception type.
    try {
        model.upid(DownloadID(99));
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid map<K, T> key");
    }
}

TEST(ProductDownloadsModel, OneSignalPerChangeAndStateSignalsOnlyForStateChanges)
{
    ProductDownloadsModel model;
    QSignalSpy changed(&model, &ProductDownloadsModel::productDownloadsChanged);
    QSignalSpy states(&model, &ProductDownloadsModel::downloadStateChanged);

    ProductDownload download = record(1, 1, ProductDownload::FullProduct);
    model.setDownload(download);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(states.count(), 0) << "a new record that has not started";

    // Held across the next setDownload() so that the check below can tell replacing a record from
    // editing it in place: this one must still say NotStarted after the model has moved on to
    // Active.
    const auto before = model.download(download.downloadId);
    download.state = ProductDownload::Active;
    download.bytesDone = 10;
    model.setDownload(download);
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(states.count(), 1);
    // The signal carries the record as it is after the change, so a receiver can read the new
    // state without asking the model again.
    EXPECT_EQ(states.at(0).at(0).value<ProductDownload>().state, ProductDownload::Active);
    EXPECT_EQ(before->state, ProductDownload::NotStarted) << "a record handed out never changes";

    // The state stays Active and only bytesDone goes from 10 to 20, so the general signal fires a
    // third time and the state signal does not.
    download.bytesDone = 20;
    model.setDownload(download);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(states.count(), 1) << "progress alone is no state change";

    model.remove(DownloadID(77));
    EXPECT_EQ(changed.count(), 3) << "removing nothing changes nothing";
    model.remove(download.downloadId);
    EXPECT_EQ(changed.count(), 4);
}

TEST(ProductDownloadsModel, ACheckReplacesItsKindButKeepsWhatRunningDownloadsReached)
{
    ProductDownloadsModel model;
    // Ids 1 and 2 are the updates the replacement may touch; id 3 is a full product and id 4 comes
    // from a medium, so both must outlive it.
    ProductDownload running = record(1, 1, ProductDownload::Update, "1.1.0");
    running.state = ProductDownload::Active;
    running.bytesDone = 500;
    model.setDownload(running);
    model.setDownload(record(2, 2, ProductDownload::Update, "2.1.0"));
    model.setDownload(record(3, 3, ProductDownload::FullProduct));
    model.setDownload(fromMedium(4, 4, "4.0.0"));

    // The same id comes back as a check would deliver it, with default state and no bytes done.
    // The merge must take state and bytesDone from the old record but the display name from this
    // one.
    ProductDownload again = record(1, 1, ProductDownload::Update, "1.1.0");
    again.displayName = QStringLiteral("Renamed");
    model.replaceDownloads(ProductDownload::Update, {again, record(5, 5, ProductDownload::Update, "5.1.0")});

    const auto kept = model.download(DownloadID(1));
    EXPECT_EQ(kept->state, ProductDownload::Active);
    EXPECT_EQ(kept->bytesDone, 500u);
    EXPECT_EQ(kept->displayName, QStringLiteral("Renamed"));
    EXPECT_FALSE(model.download(DownloadID(2))->downloadId.isValid()) << "no longer offered";
    EXPECT_TRUE(model.download(DownloadID(3))->downloadId.isValid()) << "another kind";
    EXPECT_TRUE(model.download(DownloadID(4))->downloadId.isValid()) << "from a medium";
    EXPECT_TRUE(model.download(DownloadID(5))->downloadId.isValid());

    // The result is the number of records removed: nothing was read from "E:/", and id 4 is the
    // only one from "D:/".
    EXPECT_EQ(model.removeMedia(QStringLiteral("E:/")), 0);
    EXPECT_EQ(model.removeMedia(QStringLiteral("D:/")), 1);
    EXPECT_FALSE(model.mediaDownload(upid(4))->downloadId.isValid());
}

TEST(ProductDownloadsModel, ReadersOnOtherThreadsAlwaysSeeWholeRecords)
{
    ProductDownloadsModel model;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Until the first write this is the default record for an unknown id, whose two
                // byte counts must be equal as well. The pointer is used after the call returns,
                // while the main thread may already be replacing that record.
                const auto found = model.download(DownloadID(1));
                // Every record written has done == total: a mixed one would be a torn read.
                if (found->bytesDone != found->bytesTotal)
                    ++torn;
                for (const ProductDownload& each : model.downloads())
                    if (each.bytesDone != each.bytesTotal)
                        ++torn;
            }
        });
    // The ids cycle through 1, 2, 3 (i = 0 gives 1, i = 2 gives 3, i = 3 gives 1 again). The first
    // three writes therefore add records and the other 2997 replace them, so readers meet both a
    // growing list and changing entries.
    for (std::uint64_t i = 0; i < 3000; ++i) {
        ProductDownload download = record(1 + i % 3, 1, ProductDownload::FullProduct);
        download.bytesDone = download.bytesTotal = i;
        model.setDownload(download);
    }
    // The readers loop until they see this flag, so it must be set before the joins or they would
    // never return. The joins must come before the locals go, because the threads hold references
    // to them and destroying a joinable std::thread ends the process.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}
