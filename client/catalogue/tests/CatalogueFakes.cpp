/*
 * Implements the two engine fakes. FakePAL keeps accepted starts in a list, and finish() reports
 * their end to the listeners in the order they were started. FakeEasyPAL answers from tables that
 * the test fills, each access under its mutex. A question about an unknown product gives
 * ERROR_PRODUCT_NOT_FOUND, one about an unknown download ERROR_INVALID_REQUEST, and in both cases
 * the caller's output stays untouched.
 */
#include "CatalogueFakes.h"

#include <engine/HUpdateInfoImpl.h>

#include <algorithm>
#include <cstdio>

namespace cataloguetest {

UPID upid(int n)
{
    // The text has 36 characters and a terminator, so 40 bytes hold it. For n = 10 it is
    // "0000000a-0000-4000-8000-00000000000a".
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return UPID::fromString(text);
}

VersionNumber version(const char* text) { return VersionNumber::fromString(text); }

eError FakePAL::started(const std::string& what, ZEL::PA::ClientBase* listener)
{
    // A refused start is not recorded, so finish() never reports an end for it and startNames()
    // does not list it.
    if (refuse != ZEL::PA::ERROR_NO_ERROR)
        return refuse;
    starts.push_back({what, listener});
    return ZEL::PA::ERROR_NO_ERROR;
}

void FakePAL::finish(eError error)
{
    // Throws std::out_of_range when no start is left to finish.
    const Start& start = starts.at(finishedCount++);
    ZEL::PA::tOperationStatus status;
    // The count has already moved on, so the first finished operation gets id 1.
    status.operationId = std::uint32_t(finishedCount);
    // Whatever was not recorded as "infos" is reported as a product scan.
    status.operationType = start.what == "infos" ? ZEL::PA::OperationLoadProductInfos : ZEL::PA::OperationProductScan;
    status.message = ZEL::PA::MessageFinished;
    // The reference to the start must not be used after this call: the listener may begin another
    // operation, and the growing vector can move its elements.
    start.listener->onOperationEvent(status, error, ZEL::PA::OperationData());
}

QStringList FakePAL::startNames() const
{
    QStringList names;
    for (const Start& start : starts)
        names << QString::fromStdString(start.what);
    return names;
}

// The mutex is not recursive, so a method that holds this lock must not call another one that
// takes it.
#define LOCKED std::lock_guard<std::mutex> lock(m_mutex)

void FakeEasyPAL::setProduct(const UPID& upid, const FakeProduct& product)
{
    LOCKED;
    // Tested before the assignment below, which creates the entry. A product that is set again
    // keeps its first place in the order while its data is replaced as a whole.
    if (m_products.count(upid) == 0)
        m_order.push_back(upid);
    m_products[upid] = product;
}

void FakeEasyPAL::addDownload(const DownloadID& id, const std::string& metalinkUrl, const std::string& targetFile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloads[id.toString()] = {metalinkUrl, targetFile};
}

std::string FakeEasyPAL::downloadDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_downloadDir;
}

eError FakeEasyPAL::getDownloadDir(std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty folder stands for none set, and setting an empty one brings this answer back.
    if (m_downloadDir.empty())
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    folder = m_downloadDir;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::setDownloadDir(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloadDir = folder;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getMetalinkUrl(const DownloadID& id, std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_downloads.find(id.toString());
    if (found == m_downloads.end())
        return ZEL::PA::ERROR_INVALID_REQUEST;
    url = found->second.first;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getDownloadTargetFile(const DownloadID& id, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_downloads.find(id.toString());
    if (found == m_downloads.end())
        return ZEL::PA::ERROR_INVALID_REQUEST;
    name = found->second.second;
    return ZEL::PA::ERROR_NO_ERROR;
}

void FakeEasyPAL::addUpdate(const FakeUpdate& update)
{
    LOCKED;
    m_updates.push_back(update);
}

void FakeEasyPAL::refuseDocument(const std::string& json)
{
    LOCKED;
    m_refused.insert(json);
}

std::vector<std::string> FakeEasyPAL::documents() const
{
    LOCKED;
    return m_documents;
}

FakeEasyPAL::InstalledProducts FakeEasyPAL::lastInstalled() const
{
    LOCKED;
    return m_lastInstalled;
}

eError FakeEasyPAL::expandBundle(const UPID& upid, std::vector<UPID>& list)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    // A product without members expands to itself; a bundle gives its members and not its own
    // identifier.
    std::vector<UPID> add = found->second.bundleMembers;
    if (add.empty())
        add.push_back(upid);
    // The list is extended, not replaced, and keeps its order: {A} with a bundle of A and C
    // becomes {A, C}.
    for (const UPID& member : add)
        if (std::find(list.begin(), list.end(), member) == list.end())
            list.push_back(member);
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getProductInfo(const UPID& upid, client::PALProductInfo& info)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    // Reset first, so that fields not filled here hold their defaults and nothing from an earlier
    // use of the same object.
    info = client::PALProductInfo();
    info.upid = upid;
    info.displayName = found->second.name;
    info.vendor = found->second.vendor;
    info.company = found->second.company;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getDisplayName(const UPID& upid, std::string& name)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    name = found->second.name;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getProductType(const UPID& upid, std::int32_t& type)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    type = found->second.type;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::isBundle(const UPID& upid, bool& bundle)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    bundle = !found->second.bundleMembers.empty();
    return ZEL::PA::ERROR_NO_ERROR;
}

bool FakeEasyPAL::exists(const UPID& upid)
{
    LOCKED;
    return m_products.count(upid) != 0;
}

eError FakeEasyPAL::getInstalledVersion(const UPID& upid, std::int32_t target, VersionNumber& version)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    // Targets other than 4096 get a default version, still without an error.
    version = target == 4096 ? found->second.installed : VersionNumber();
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getContentDir(const UPID& upid, std::string& folder)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    folder = found->second.contentDir;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getInstallDir(const UPID& upid, std::int32_t target, std::string& folder)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    const auto dir = found->second.installDirs.find(target);
    // A target without an entry gives an empty folder and no error, unlike an unknown product.
    folder = dir == found->second.installDirs.end() ? std::string() : dir->second;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getRelevantProducts(std::vector<UPID>& products)
{
    LOCKED;
    // A relevant list that was set but is empty names no product, while an unset one falls back to
    // the products in the order they were first set.
    const std::vector<UPID>& relevant = m_relevant ? *m_relevant : m_order;
    products.insert(products.end(), relevant.begin(), relevant.end());
    return ZEL::PA::ERROR_NO_ERROR;
}

void FakeEasyPAL::setRelevant(std::vector<UPID> relevant)
{
    LOCKED;
    m_relevant = std::move(relevant);
}

eError FakeEasyPAL::parseAndAddDownloadMetadata(const std::string& json)
{
    LOCKED;
    // Recorded before the verdict, so documents() also lists the refused ones.
    m_documents.push_back(json);
    return m_refused.count(json) || refuseEverything ? ZEL::PA::ERROR_INVALID_ARGUMENT : ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, ZEL::PA::HUpdateInfoList& updates)
{
    {
        LOCKED;
        m_lastInstalled = installed;
    }
    // The block above has to end first, because this overload takes the same mutex. The installed
    // products are only recorded and do not filter the offers.
    return getAvailableDownloads(kind, updates);
}

eError FakeEasyPAL::getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates)
{
    LOCKED;
    for (const FakeUpdate& update : m_updates)
        if (update.kind == kind) {
            // A handle of no communicator: only this fake reads it, by its id.
            updates.push_back(ZEL::PA::HUpdateInfo::make(nullptr, update.id));
        }
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::checkProductLocation(const UPID& upid, const std::string&, std::int32_t& state)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    state = found->second.contentLocationState;
    return ZEL::PA::ERROR_NO_ERROR;
}

eError FakeEasyPAL::getSNPID(const UPID& upid, ZEL::PA::SNPID& snpid)
{
    LOCKED;
    const auto found = m_products.find(upid);
    if (found == m_products.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    snpid = found->second.snpid;
    return ZEL::PA::ERROR_NO_ERROR;
}

// Resolves a handle from getAvailableDownloads() back to its table entry by the id it carries. A
// handle without an implementation matches nothing and ends in ERROR_INVALID_HNDL.
eError FakeEasyPAL::getUpdateInfo(const ZEL::PA::HUpdateInfo& handle, client::PALUpdateInfo& info)
{
    LOCKED;
    for (const FakeUpdate& update : m_updates)
        if (handle.impl() && update.id == handle.impl()->id) {
            info.downloadId = update.id;
            info.upid = update.upid;
            info.title = update.title;
            info.version = update.version;
            info.size = update.size;
            return ZEL::PA::ERROR_NO_ERROR;
        }
    return ZEL::PA::ERROR_INVALID_HNDL;
}

} // namespace cataloguetest
