/*
 * Keeps downloads in an ordered map of shared, constant records behind one read-write lock. Single
 * lookups hand out the pointer, so a record a caller holds stays valid and unchanged after it is
 * replaced or removed here. Writers share one pattern: change the map inside a block that holds
 * the write lock, note what changed, leave the block, then call announce. Signals have to wait for
 * the unlock because a directly connected slot may call the readers, and the lock is not
 * recursive.
 */
#include "ProductDownloadsModel.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <stdexcept>

namespace zel::cloud::client {

ProductDownloadsModel::Record ProductDownloadsModel::download(const commons::DownloadID& id) const
{
    QReadLocker lock(&m_lock);
    const auto found = m_records.find(id);
    return found != m_records.end() ? found->second : std::make_shared<const ProductDownload>();
}

ProductDownloadsModel::Record ProductDownloadsModel::productDownload(const commons::UPID& upid) const
{
    QReadLocker lock(&m_lock);
    // Walks the map in identifier order and the first match wins, so of two fitting records the
    // one with the lower identifier is returned.
    for (const auto& [id, record] : m_records)
        if (record->upid == upid && !record->isFromMedia && record->type != ProductDownload::Update)
            return record;
    return std::make_shared<const ProductDownload>();
}

ProductDownloadsModel::Record ProductDownloadsModel::mediaDownload(const commons::UPID& upid) const
{
    QReadLocker lock(&m_lock);
    for (const auto& [id, record] : m_records)
        if (record->upid == upid && record->isFromMedia)
            return record;
    return std::make_shared<const ProductDownload>();
}

std::pair<ProductDownloadsModel::UpdateStatus, ProductDownloadsModel::Record> ProductDownloadsModel::update(
    const commons::UPID& upid, const commons::VersionNumber& baseVersion) const
{
    QReadLocker lock(&m_lock);
    // Only remembered, not returned at once: the update itself may sit at a higher identifier.
    // With base version 1.2, a medium's record of version 1.2 sets this, and an update record for
    // base 1.2 met later still gives UpdateFound.
    bool entry = false;
    for (const auto& [id, record] : m_records) {
        if (record->upid != upid)
            continue;
        if (record->type == ProductDownload::Update && !record->isFromMedia && record->baseVersion == baseVersion)
            return {UpdateFound, record};
        // A medium's installer is the key of the update that may follow it, before one is offered.
        if (record->isFromMedia && !baseVersion.isNull() && record->version == baseVersion)
            entry = true;
    }
    return {entry ? UpdateEntryWithoutDownload : NoUpdateEntry, std::make_shared<const ProductDownload>()};
}

commons::UPID ProductDownloadsModel::upid(const commons::DownloadID& id) const
{
    QReadLocker lock(&m_lock);
    const auto found = m_records.find(id);
    if (found == m_records.end())
        throw std::out_of_range("invalid map<K, T> key");
    return found->second->upid;
}

ProductDownloadList ProductDownloadsModel::downloads() const
{
    QReadLocker lock(&m_lock);
    ProductDownloadList list;
    list.reserve(int(m_records.size()));
    for (const auto& [id, record] : m_records)
        list.append(*record);
    return list;
}

void ProductDownloadsModel::put(const ProductDownload& record, QVector<ProductDownload>& stateChanges)
{
    Record& slot = m_records[record.downloadId];
    // A new identifier counts as having been NotStarted, so adding a record in that state notes no
    // state change while adding a running one does. The comparison must come before the slot is
    // overwritten.
    const bool stateChanged = slot ? slot->state != record.state : record.state != ProductDownload::NotStarted;
    slot = std::make_shared<const ProductDownload>(record);
    if (stateChanged)
        stateChanges.append(record);
}

// Call without the lock held. State signals go out first, so receivers of the list signal come
// after every single change has been told.
void ProductDownloadsModel::announce(const QVector<ProductDownload>& stateChanges, bool changed)
{
    for (const ProductDownload& record : stateChanges)
        emit downloadStateChanged(record);
    if (changed)
        emit productDownloadsChanged();
}

void ProductDownloadsModel::setDownload(const ProductDownload& record)
{
    QVector<ProductDownload> stateChanges;
    {
        QWriteLocker lock(&m_lock);
        put(record, stateChanges);
    }
    announce(stateChanges, true);
}

void ProductDownloadsModel::replaceDownloads(ProductDownload::eType type, const ProductDownloadList& found)
{
    QVector<ProductDownload> stateChanges;
    {
        QWriteLocker lock(&m_lock);
        // The type's records are all taken out first. Those that `found` does not bring back are
        // thereby dropped, with no state signal of their own.
        std::map<commons::DownloadID, Record> kept;
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (it->second->type == type && !it->second->isFromMedia) {
                kept.insert(*it);
                it = m_records.erase(it);
            } else {
                ++it;
            }
        }
        for (ProductDownload record : found) {
            // The requested type overrides the one in the record, so the next replacement of this
            // type finds it again.
            record.type = type;
            if (const auto before = kept.find(record.downloadId); before != kept.end()) {
                // What a running or finished download has reached is the scheduler's, not the check's.
                const ProductDownload& old = *before->second;
                record.state = old.state;
                record.failureText = old.failureText;
                record.installerPath = old.installerPath;
                record.bytesDone = old.bytesDone;
                record.bytesTotal = old.bytesTotal;
                record.secondsRemaining = old.secondsRemaining;
                record.sha256 = old.sha256;
                // The old record goes back into the map so that put compares against it. Its state
                // was just copied, so nothing is noted as changed; with an empty slot, every check
                // would report a running download as newly changed.
                m_records[record.downloadId] = before->second;
            }
            put(record, stateChanges);
        }
    }
    // The list signal is sent even when the check found exactly what was held before.
    announce(stateChanges, true);
}

void ProductDownloadsModel::remove(const commons::DownloadID& id)
{
    bool removed = false;
    {
        QWriteLocker lock(&m_lock);
        removed = m_records.erase(id) != 0;
    }
    // An unknown identifier removes nothing and so sends no signal.
    announce({}, removed);
}

int ProductDownloadsModel::removeMedia(const QString& volume)
{
    int removed = 0;
    {
        QWriteLocker lock(&m_lock);
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (it->second->isFromMedia && it->second->mediaVolume == volume) {
                it = m_records.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    announce({}, removed != 0);
    return removed;
}

void ProductDownloadsModel::clear()
{
    bool removed = false;
    {
        QWriteLocker lock(&m_lock);
        removed = !m_records.empty();
        m_records.clear();
    }
    announce({}, removed);
}

} // namespace zel::cloud::client
