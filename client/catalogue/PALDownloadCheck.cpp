/*
 * Runs one round of download checks: refresh() requests metadata for each product, onAnswer()
 * strikes the product off the pending set, and the last answer makes complete() read the engine's
 * offers. The pending set tells which answers still count, while the asked set keeps the whole
 * round for filtering the result. Both are rebuilt at each refresh, and the refreshing flag bars a
 * second round until the first has ended or been reset.
 */
#include "PALDownloadCheck.h"

#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "CatalogueLoggingCategories.h"

#include <QDebug>

namespace zel::cloud::client {

using Type = sdk::ProductDownloadMetadataRequest::Type;

namespace {

QString text(const commons::UPID& upid) { return QString::fromStdString(upid.toString()); }

// The engine's download kinds for the check's kinds.
std::int32_t engineKind(int kind)
{
    // Players fall to the default: kind 3 becomes 6 for the engine, while requests and records
    // keep 3.
    switch (kind) {
    case PALDownloadCheck::FullProducts: return 1;
    case PALDownloadCheck::Updates: return 2;
    default: return 6;
    }
}

} // namespace

PALDownloadCheck::PALDownloadCheck(IEasyPAL& easyPal, VelmoApi& api, int kind)
    : m_easyPal(&easyPal)
    , m_api(&api)
    , m_kind(kind)
{
    connect(&api, &VelmoApi::productDownloadInformationRetrievalJsonResult, this,
        [this](const commons::UPID& upid, Type type, const std::string& json) { onAnswer(upid, type, &json); });
    connect(&api, &VelmoApi::productDownloadInformationRetrievalJsonFailure, this,
        [this](const commons::UPID& upid, Type type) { onAnswer(upid, type, nullptr); });
}

ProductDownload::eType PALDownloadCheck::recordType() const
{
    switch (m_kind) {
    case FullProducts: return ProductDownload::FullProduct;
    case Updates: return ProductDownload::Update;
    default: return ProductDownload::PlayerEdition;
    }
}

void PALDownloadCheck::refresh()
{
    if (m_disabled || isRefreshing || m_api == nullptr)
        return;
    setRefreshing(true);
    m_pending.clear();
    m_asked.clear();
    m_anyFailed = false;
    for (const auto& product : m_products)
        m_asked.insert(product.first);
    m_pending = m_asked;
    qCDebug(logDownloadCheck) << "Checking downloads of kind" << m_kind << "for" << int(m_asked.size()) << "products";
    // With no products, no answer would ever arrive to end the round, so it ends here.
    if (m_pending.empty()) {
        complete();
        return;
    }
    // Copied first: an answer may arrive (and change the set) before the loop ends.
    const std::set<commons::UPID> asking = m_pending;
    for (const commons::UPID& upid : asking)
        m_api->impl().startProductDownloadInformationRetrievalAsJson(upid, Type(m_kind));
}

void PALDownloadCheck::reset()
{
    m_pending.clear();
    setRefreshing(false);
}

void PALDownloadCheck::onAnswer(const commons::UPID& upid, Type type, const std::string* json)
{
    // The service's signals are not addressed to one check, so answers of another type are
    // dropped, as are those for products not asked about or already answered; erase() returning 0
    // covers the last two.
    if (!isRefreshing || type != Type(m_kind) || m_pending.erase(upid) == 0)
        return;
    if (json == nullptr) {
        qCWarning(logDownloadCheck).noquote() << "Download metadata of" << text(upid) << "could not be retrieved";
        m_anyFailed = true;
    } else if (m_easyPal->parseAndAddDownloadMetadata(*json) != ZEL::PA::ERROR_NO_ERROR) {
        qCWarning(logDownloadCheck).noquote() << "The engine refused the download metadata of" << text(upid);
    }
    if (m_pending.empty())
        complete();
}

void PALDownloadCheck::complete()
{
    ZEL::PA::HUpdateInfoList updates;
    ProductDownloadList found;
    // Only the updates query hands over the products with their installed versions.
    const ZEL::PA::eError result = m_kind == Updates
        ? m_easyPal->getAvailableDownloads(engineKind(m_kind), m_products, updates)
        : m_easyPal->getAvailableDownloads(engineKind(m_kind), updates);
    if (result == ZEL::PA::ERROR_NO_ERROR) {
        for (const auto& handle : updates) {
            PALUpdateInfo info;
            if (!handle || m_easyPal->getUpdateInfo(handle, info) != ZEL::PA::ERROR_NO_ERROR)
                continue;
            if (m_asked.count(info.upid) == 0)
                continue;
            ProductDownload record;
            record.downloadId = info.downloadId;
            record.upid = info.upid;
            record.type = recordType();
            record.displayName = QString::fromStdString(info.title);
            record.version = info.version;
            record.installerSize = info.size;
            record.bytesTotal = info.size;
            found.append(record);
        }
    }
    // One failed request makes the round a Failure, yet its finds are still emitted: with three
    // products and one failed request, the records the engine offers go out first, then
    // finished(Failure).
    const Status status = result != ZEL::PA::ERROR_NO_ERROR || m_anyFailed ? Failure : Success;
    qCDebug(logDownloadCheck) << "Downloads of kind" << m_kind << "found:" << found.size();
    if (result == ZEL::PA::ERROR_NO_ERROR)
        emit downloadsFound(found);
    emit finished(status);
    // Comes last, so a slot run directly by finished() still sees the check refreshing, and a
    // refresh() from there does nothing.
    setRefreshing(false);
}

void PALDownloadCheck::setRefreshing(bool refreshing)
{
    // The flag is assigned before the signal is sent, so slots that read it see the new value.
    if (isRefreshing != refreshing)
        emit refreshingChanged(isRefreshing = refreshing);
}

} // namespace zel::cloud::client
