#pragma once

#include "ProductDownload.h"
#include "ProductDownloadList.h"

#include <QObject>
#include <QReadWriteLock>

#include <map>
#include <memory>
#include <utility>

namespace zel::cloud::client {

// The downloads of products, by download identifier. Records are shared and never changed: each
// change puts a new record in place of the old one. Readable from any thread (a read-write lock);
// the signals come from the writing thread.
class ProductDownloadsModel : public QObject {
    Q_OBJECT
public:
    using Record = std::shared_ptr<const ProductDownload>;
    // What an update lookup found: 0 no entry for the key, 1 an entry without a download, 2 the update.
    enum UpdateStatus {
        NoUpdateEntry = 0,
        UpdateEntryWithoutDownload = 1,
        UpdateFound = 2
    };

    using QObject::QObject;

    // The shared record, or a new empty one for an unknown identifier.
    virtual Record download(const commons::DownloadID& id) const;
    // The product's full-product, player or library download (not one from an install medium).
    Record productDownload(const commons::UPID& upid) const;
    // The product's record from an install medium.
    Record mediaDownload(const commons::UPID& upid) const;
    // The update of the product that applies to `baseVersion`: the null version asks for the
    // ordinary update, an install medium's version for the update that follows the medium.
    std::pair<UpdateStatus, Record> update(const commons::UPID& upid, const commons::VersionNumber& baseVersion) const;
    // Throws std::out_of_range for an unknown identifier.
    commons::UPID upid(const commons::DownloadID& id) const;
    ProductDownloadList downloads() const;

    // Puts the record in place of the one with its identifier (or adds it).
    void setDownload(const ProductDownload& record);
    // Replaces every record of the type that is not from a medium by `found`, keeping the state,
    // progress and failure text of the records that stay.
    void replaceDownloads(ProductDownload::eType type, const ProductDownloadList& found);
    void remove(const commons::DownloadID& id);
    // Removes the records of the install medium on that volume; answers how many went.
    int removeMedia(const QString& volume);
    void clear();

signals:
    void downloadStateChanged(const zel::cloud::client::ProductDownload& download);
    void productDownloadsChanged();

private:
    // Under the write lock: the change, with the records whose state changed noted for the signals.
    void put(const ProductDownload& record, QVector<ProductDownload>& stateChanges);
    void announce(const QVector<ProductDownload>& stateChanges, bool changed);

    mutable QReadWriteLock m_lock;
    std::map<commons::DownloadID, Record> m_records;
};

} // namespace zel::cloud::client
