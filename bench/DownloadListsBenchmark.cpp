// The three product lists over 2,000 products: rebuilding them from the catalogue's models and
// applying them with one product changed, against the floor of building the same row vectors in a
// plain loop and resetting a plain list model with them; and a progress change of one row alone.
#include "DownloadListModel.h"
#include "DownloadListsBuilder.h"
#include "ProductInstallation.h"

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QCoreApplication>

#include <cstdio>

using namespace zel::cloud::client;
using Row = DownloadListModel::Download;

namespace {

// Even, so machine() splits it into exactly 1,000 updates and 1,000 full products, the sizes the
// floor reserves.
constexpr int kProducts = 2000;

// Puts n into the first and last group, so different n give different ids: 26 becomes
// 0000001a-0000-4000-8000-00000000001a. The text is 36 characters and a terminator, which fits the
// 40-byte buffer.
zel::commons::UPID upidOf(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return zel::commons::UPID::fromString(text);
}

// Half the products installed with an update, half owned and not installed with a full download.
DownloadListsInput machine()
{
    DownloadListsInput input;
    // Products and downloads are appended once per pass, so the same index means the same product
    // in both; PlainVectorsAndReset relies on that.
    for (int i = 0; i < kProducts; ++i) {
        const auto upid = upidOf(i + 1);
        ProductsListEntry product;
        product.upid = upid;
        // Pads the number to four digits, so 7 becomes Product 0007 and the names sort in index
        // order.
        product.name = QStringLiteral("Product %1").arg(i, 4, 10, QLatin1Char('0'));
        product.company = QStringLiteral("Velmora");
        input.products.append(product);
        ProductDownload record;
        record.downloadId = zel::commons::DownloadID(std::uint64_t(i + 1));
        record.upid = upid;
        record.displayName = product.name;
        record.version = zel::commons::VersionNumber::fromString("2.0.0");
        record.installerSize = 1000000;
        // Even indexes get an installed 1.0.0 below the offered 2.0.0; odd ones are only owned.
        if (i % 2 == 0) {
            InstalledProduct installed;
            installed.upid = upid;
            installed.version = zel::commons::VersionNumber::fromString("1.0.0");
            installed.name = product.name;
            input.installed.append(installed);
            record.type = ProductDownload::Update;
        } else {
            input.owned.append({upid, 0});
            record.type = ProductDownload::FullProduct;
        }
        input.downloads.append(record);
    }
    // Ignores the id and returns a default installation, so no product brings installation state
    // of its own.
    input.installation = [](const zel::commons::UPID&) { return ProductInstallation(); };
    return input;
}

// The least a Qt list model needs: it stores the rows and announces a full reset, without
// comparing old and new rows.
class PlainList : public QAbstractListModel {
public:
    // A valid parent is a row, and rows of a flat list have no children, so the answer there must
    // be 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows.size(); }
    // value() gives a default Row for an index out of range, where operator[] would not be
    // allowed.
    QVariant data(const QModelIndex& index, int role) const override { return m_rows.value(index.row()).value(role); }
    void reset(const QVector<Row>& rows)
    {
        // The rows may change only between these two calls, so that attached views drop their old
        // indexes.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    QVector<Row> m_rows;
};

// Qt keeps references to argc and argv, so they are static like the application itself. The first
// call builds it and later benchmarks get the same one, since a process may hold only one.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Index 1 is odd, so the changed record is a full product. The remainder keeps bytesDone between 0
// and 999,999, below the total; step 1,000,000 starts again at 0.
void changeOne(DownloadListsInput& input, int step)
{
    ProductDownload& record = input.downloads[1];
    record.state = ProductDownload::Active;
    record.bytesTotal = 1000000;
    record.bytesDone = std::uint64_t(step % 1000000);
}

} // namespace

static void RebuildAndApply(benchmark::State& state)
{
    application();
    DownloadListsInput input = machine();
    DownloadListsBuilder builder;
    DownloadListModel updates, full, installed;
    DownloadLists lists = builder.build(input);
    // Filled once before timing, so the loop measures updates to lists that already hold their
    // rows.
    updates.apply(lists.updates);
    full.apply(lists.fullProducts);
    installed.apply(lists.installed);
    int step = 0;
    for (auto _ : state) {
        // The step grows on each pass, so every build differs from the last in one download.
        changeOne(input, ++step);
        lists = builder.build(input);
        updates.apply(lists.updates);
        full.apply(lists.fullProducts);
        installed.apply(lists.installed);
    }
}
BENCHMARK(RebuildAndApply)->Unit(benchmark::kMillisecond);

// The floor: the same rows filled in a plain loop over the input, and three plain models reset.
static void PlainVectorsAndReset(benchmark::State& state)
{
    application();
    DownloadListsInput input = machine();
    PlainList updates, full, installed;
    int step = 0;
    for (auto _ : state) {
        changeOne(input, ++step);
        // Fresh vectors on each pass, as the builder is also asked for new lists each time;
        // reserving keeps regrowth out of the floor.
        QVector<Row> u, f, i;
        u.reserve(kProducts / 2);
        f.reserve(kProducts / 2);
        i.reserve(kProducts / 2);
        for (int n = 0; n < input.downloads.size(); ++n) {
            const ProductDownload& record = input.downloads[n];
            Row row;
            row.downloadId = record.downloadId;
            row.name = input.products[n].name;
            row.version = QString::fromStdString(record.version.toString(3));
            // Without a bytesTotal the installer size stands in. Both are 1,000,000 here, so
            // 250,000 bytes done give a progress of 0.25; the test for 0 on the progress line
            // avoids a division by zero.
            row.totalBytes = record.bytesTotal ? record.bytesTotal : record.installerSize;
            row.downloadBytes = record.bytesDone;
            row.progress = row.totalBytes ? double(row.downloadBytes) / double(row.totalBytes) : 0.0;
            row.upid = QString::fromStdString(record.upid.toString());
            // machine() gives the Update type to exactly the installed products, so such a row
            // belongs in both lists.
            if (record.type == ProductDownload::Update) {
                u.append(row);
                i.append(row);
            } else {
                f.append(row);
            }
        }
        updates.reset(u);
        full.reset(f);
        installed.reset(i);
    }
}
BENCHMARK(PlainVectorsAndReset)->Unit(benchmark::kMillisecond);

// A progress change of one row: the list applied with only that row different.
static void ApplyOneRowProgress(benchmark::State& state)
{
    application();
    DownloadListsInput input = machine();
    DownloadListsBuilder builder;
    DownloadListModel full;
    // Built once outside the loop, so only the model's apply is timed, along with the two field
    // writes.
    QVector<Row> rows = builder.build(input).fullProducts;
    full.apply(rows);
    int step = 0;
    for (auto _ : state) {
        rows[0].downloadBytes = std::uint64_t(++step);
        // 1e6 is the installer size that machine() sets, so step 500,000 stands for half.
        rows[0].progress = double(step) / 1e6;
        full.apply(rows);
    }
}
BENCHMARK(ApplyOneRowProgress)->Unit(benchmark::kMillisecond);
