/*
 * Translates scheduler signals into edits of the matching download record. Each handler gives
 * change() a small function that sets the fields concerned; change() fetches the record, applies
 * the function to a copy and stores that in the model. The edit runs before change() returns,
 * which is why handlers may capture signal arguments by reference. Fields a handler does not set
 * keep their values.
 */
#include "ProductDownloadConnector.h"

#include "DownloadScheduler.h"
#include "ProductDownloadsModel.h"

namespace zel::cloud::client {

ProductDownloadConnector::ProductDownloadConnector(ProductDownloadsModel& downloads, DownloadScheduler& scheduler)
    : m_downloads(downloads)
{
    using ID = const commons::DownloadID&;
    // The returned handler holds its own copies of the state and the this pointer, so it stays
    // usable after toState goes at the end of the constructor.
    const auto toState = [this](ProductDownload::eState state) {
        return [this, state](ID id) { change(id, [state](ProductDownload& d) { d.state = state; }); };
    };
    connect(&scheduler, &DownloadScheduler::enqueued, this, [this](ID id) {
        change(id, [](ProductDownload& d) {
            d.state = ProductDownload::Queued;
            d.failureText.clear();
        });
    });
    connect(&scheduler, &DownloadScheduler::started, this, toState(ProductDownload::Active));
    connect(&scheduler, &DownloadScheduler::problem, this, toState(ProductDownload::Problem));
    connect(&scheduler, &DownloadScheduler::paused, this, [this](ID id) {
        change(id, [](ProductDownload& d) {
            d.state = ProductDownload::Paused;
            d.secondsRemaining = 0;
        });
    });
    connect(&scheduler, &DownloadScheduler::progress, this, [this](ID id, quint64 done, quint64 total, quint64 rate) {
        change(id, [=](ProductDownload& d) {
            d.state = ProductDownload::Active;
            d.bytesDone = done;
            d.bytesTotal = total;
            // Whole seconds, rounded down: 1000 in total with 400 done at a rate of 200 gives 3.
            // The guards prevent a division by zero and, as the counts are unsigned, a wrap-around
            // when done exceeds total.
            d.secondsRemaining = rate > 0 && total > done ? qint64((total - done) / rate) : 0;
        });
    });
    connect(&scheduler, &DownloadScheduler::cancelled, this, [this](ID id) {
        change(id, [](ProductDownload& d) {
            d.state = ProductDownload::NotStarted;
            d.bytesDone = 0;
            d.secondsRemaining = 0;
        });
    });
    connect(&scheduler, &DownloadScheduler::verified, this, [this](ID id, const QString& sha256) {
        // Records the digest alone; the state turns Complete with the completed signal.
        change(id, [&](ProductDownload& d) { d.sha256 = sha256; });
    });
    connect(&scheduler, &DownloadScheduler::completed, this, [this](ID id, const QString& path, bool) {
        change(id, [&](ProductDownload& d) {
            d.state = ProductDownload::Complete;
            d.installerPath = path;
            // With a total of 0 the bytes done stay as last reported instead of dropping to 0.
            if (d.bytesTotal > 0)
                d.bytesDone = d.bytesTotal;
            d.secondsRemaining = 0;
            d.failureText.clear();
        });
    });
    connect(&scheduler, &DownloadScheduler::failed, this, [this](ID id, const Error& error, bool) {
        change(id, [&](ProductDownload& d) {
            d.state = ProductDownload::Failed;
            d.failureText = error.text;
            d.secondsRemaining = 0;
        });
    });
}

void ProductDownloadConnector::change(const commons::DownloadID& id, const std::function<void(ProductDownload&)>& edit)
{
    const ProductDownloadsModel::Record record = m_downloads.download(id);
    if (!record || record->downloadId != id)
        return;
    // Only the copy is edited, so whoever still holds the shared record keeps seeing consistent
    // old values.
    ProductDownload changed = *record;
    edit(changed);
    m_downloads.setDownload(changed);
}

} // namespace zel::cloud::client
