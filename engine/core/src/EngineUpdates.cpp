/*
 * Fills the update list from a server's JSON answer and answers queries about it. updateUpdateDB
 * changes the list under an exclusive hold of updateLock, while queries take a shared one. The
 * updateGet methods go through readUpdate, which does the checks, the locking and the lookup, then
 * runs the method's lambda on the record while the hold lasts; the lambdas therefore copy out what
 * the caller needs. productLock is taken before updateLock, or after updateLock has been given
 * back, and new code must keep to that order.
 */
#include "engine/Engine.h"
#include "engine/StaticCommunicator.h"

#include <engine/JSON.h>

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/Product.h>
#include <productdb/updates/UDM2Parser.h>
#include <productdb/updates/UpdateDB.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace ZEL::PX3 {

using zel::commons::DownloadID;
using zel::commons::UPID;
using zel::commons::VersionNumber;
using ZEL::PA::eError;

namespace {

constexpr std::int32_t kDownloaderFile = 4;

// The downloader program of an update is the client's business: it is neither listed nor counted.
bool keepsFile(const ZEL::PA::DownloadFileSetInfo& file)
{
    return file.fileType != kDownloaderFile;
}

} // namespace

// Fails only if the answer as a whole is unusable. With three artifacts of which the second cannot
// be read, the first and third are added, one line is logged and the result is still
// ERROR_NO_ERROR.
eError Engine::updateUpdateDB(const std::string& jsonText)
{
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    JSON::ObjectBase* parsed = nullptr;
    if (!JSON::parseText(parsed, jsonText)) {
        log("Invalid JSON format in Engine::updateUpdateDB", 1);
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    // Owns the parsed tree from here on, so each later return frees it.
    const std::unique_ptr<JSON::ObjectBase> root(parsed);
    // The cast gives null if the text is valid JSON but its top level is not an object, such as a
    // plain array. The test below relies on its order: body may be used only after getObject has
    // succeeded.
    auto* top = dynamic_cast<JSON::Object*>(root.get());
    std::shared_ptr<JSON::Object> body;
    std::shared_ptr<JSON::Array> artifacts;
    if (top == nullptr || !top->getObject("response_body", body) || !body->getArray("artifacts", artifacts)) {
        log("Invalid server response", 1);
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    }
    for (std::size_t i = 0; i < artifacts->size(); ++i) {
        std::shared_ptr<JSON::Object> artifact;
        // Declared inside the loop, so an entry that cannot be read never passes on the data of
        // the one before.
        std::optional<UpdateInfo2> info;
        if (artifacts->getObject(i, artifact))
            info = readUpdateInfo(*artifact, keepsFile);
        if (!info) {
            log("Could not read Update Info from JSON server response", 1);
            continue;
        }
        // One addition at a time: queries between two of them see the previous list.
        const SharedSpinLock::Guard hold(updateLock, true, true);
        m_updateDB->addUpdateInfo(std::move(*info));
    }
    // The holds in the loop ended with their rounds, so a new one is needed. A query that slips in
    // between sees the added entries before post-processing.
    const SharedSpinLock::Guard hold(updateLock, true, true);
    m_updateDB->postProcessUpdateList();
    return ZEL::PA::ERROR_NO_ERROR;
}

namespace {

void toDownloadIds(const std::vector<UPID>& updates, std::vector<DownloadID>& ids)
{
    // The caller's earlier content is replaced, not extended, and the order of the updates is
    // kept.
    ids.clear();
    ids.reserve(updates.size());
    for (const UPID& update : updates)
        ids.emplace_back(update);
}

} // namespace

eError Engine::getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<DownloadID>& ids, bool wait)
{
    log("Engine::getAvailableDownloads", 4);
    // With wait false a lock that cannot be had at once gives ERROR_ENGINE_BUSY, and ids keeps its
    // old content. Without an update database the answer is an empty list and success.
    const SharedSpinLock::Guard hold(updateLock, false, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    std::vector<UPID> updates;
    if (m_updateDB)
        m_updateDB->getAvailableDownloads(type, updates);
    toDownloadIds(updates, ids);
    return ZEL::PA::ERROR_NO_ERROR;
}

// Answers as if the given products were installed in the given versions, whatever is really
// installed. It builds temporary products for them and lets the update database look products up
// there.
eError Engine::getAvailableDownloads(ZEL::PA::eDownloadType type,
    const std::vector<std::pair<UPID, VersionNumber>>& products,
    std::vector<DownloadID>& ids)
{
    log("Engine::getAvailableDownloads", 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    // Both holds last until the answer is made: the temporary products point at records that a
    // scan may replace, and a refresh rewrites the lists the filter reads.
    const SharedSpinLock::Guard productHold(productLock, false, true);
    // Declared after productHold and so destroyed before it is released: the temporary products
    // never outlive the hold that protects their records.
    std::map<UPID, std::unique_ptr<Product>> assumed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_productDBMutex);
        for (const auto& [upid, version] : products) {
            // A UPID without a product info record is skipped without an error, so it just adds
            // nothing to the answer.
            ProductInfo* record = m_productInfoDB ? m_productInfoDB->findProductInfo(upid) : nullptr;
            if (record == nullptr)
                continue;
            auto product = std::make_unique<Product>(record);
            product->setInstalledVersion(1, version);
            // If a UPID is given twice, the later pair wins: with versions 1 and then 2, the
            // product made for 1 is destroyed and 2 is used.
            assumed[upid] = std::move(product);
        }
    }
    // Taken after productLock and after the database mutex has been released.
    const SharedSpinLock::Guard updateHold(updateLock, false, true);
    std::vector<UPID> updates;
    if (m_updateDB)
        m_updateDB->getAvailableDownloads(type, updates, [&assumed](const UPID& upid, Product*& out) {
            // The pointer handed out is borrowed from assumed, which keeps ownership; false means
            // the UPID is not among the assumed products.
            const auto found = assumed.find(upid);
            if (found == assumed.end())
                return false;
            out = found->second.get();
            return true;
        });
    toDownloadIds(updates, ids);
    return ZEL::PA::ERROR_NO_ERROR;
}

// Common path of the single-update queries. If a check, the lock or the lookup fails, read is not
// called, so the caller's output stays untouched; otherwise the value read returns becomes the
// result. read runs under the shared hold, so it should be short and must not ask for updateLock
// exclusively.
template <class Read>
eError Engine::readUpdate(const std::string& line, const DownloadID& id, bool wait, Read read)
{
    log(line, 4);
    if (!m_initialized)
        return ZEL::PA::ERROR_NOT_INITIALIZED;
    const SharedSpinLock::Guard hold(updateLock, false, wait);
    if (!hold)
        return ZEL::PA::ERROR_ENGINE_BUSY;
    std::shared_ptr<const UpdateInfo2> info;
    if (!m_updateDB)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    if (const eError found = m_updateDB->getUpdateInfo(id.upid(), info); found != ZEL::PA::ERROR_NO_ERROR)
        return found;
    return read(*info);
}

eError Engine::updateGetTitle(const DownloadID& id, std::string& title, bool wait)
{
    return readUpdate("Engine::updateGetTitle", id, wait, [&](const UpdateInfo2& info) {
        title = info.title;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetInfo(const DownloadID& id, std::string& text, bool wait)
{
    return readUpdate("Engine::updateGetInfo", id, wait, [&](const UpdateInfo2& info) {
        text = info.info;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetType(const DownloadID& id, ZEL::PA::eDownloadType& type, bool wait)
{
    return readUpdate("Engine::updateGetType", id, wait, [&](const UpdateInfo2& info) {
        type = ZEL::PA::eDownloadType(info.type);
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetVersion(const DownloadID& id, VersionNumber& version, bool wait)
{
    return readUpdate("Engine::updateGetVersion", id, wait, [&](const UpdateInfo2& info) {
        version = info.version;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetSize(const DownloadID& id, std::uint64_t& size, bool wait)
{
    return readUpdate("Engine::updateGetSize", id, wait, [&](const UpdateInfo2& info) {
        size = info.totalSize;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetDate(const DownloadID& id, std::string& date, bool wait)
{
    return readUpdate("Engine::updateGetDate", id, wait, [&](const UpdateInfo2& info) {
        // A special date has no year, month and day to print. An ordinary one is padded with
        // zeros: 7 March 2021 becomes 2021-03-07.
        if (info.releaseDate.is_special()) {
            date = "--";
            return ZEL::PA::ERROR_NO_ERROR;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(info.releaseDate.year()),
            int(info.releaseDate.month()), int(info.releaseDate.day()));
        date = text;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetFiles(const DownloadID& id, std::vector<std::string>& files, bool wait)
{
    return readUpdate("Engine::updateGetFiles", id, wait, [&](const UpdateInfo2& info) {
        // Appends, so names already in the caller's vector stay in front.
        for (const ZEL::PA::DownloadFileSetInfo& file : info.files)
            files.push_back(file.targetFile);
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetFileSetInfos(const DownloadID& id, std::vector<ZEL::PA::DownloadFileSetInfo>& fileSets,
    bool wait)
{
    return readUpdate("Engine::updateGetFileSetInfos", id, wait, [&](const UpdateInfo2& info) {
        fileSets = info.files;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetMetalinkUrl(const DownloadID& id, std::string& url, bool wait)
{
    return readUpdate("Engine::updateGetMetalinkUrl", id, wait, [&](const UpdateInfo2& info) {
        // One URL can stand for the update only if it has exactly one file; with none or two the
        // call fails and url is left alone.
        if (info.files.size() != 1)
            return ZEL::PA::ERROR_INVALID_ARGUMENT;
        const std::string& text = info.files.front().url;
        url.clear();
        // Only bytes 1 to 127 are accepted; any other leaves url empty while the call still
        // succeeds, so callers must check for an empty text. The unsigned type matters: byte 0xC3
        // counts as 195 here, but would be negative in a signed char and pass the test against
        // 127.
        for (unsigned char c : text)
            if (c == 0 || c > 127)
                return ZEL::PA::ERROR_NO_ERROR;
        url = text;
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetIcon(const DownloadID& id, ZEL::UIA::Picture& icon, bool wait)
{
    // These two carry the lambda's finding past the end of the update hold. single separates "one
    // product found" from "several products", since both return ERROR_NO_ERROR.
    UPID product;
    bool single = false;
    const eError found = readUpdate("Engine::updateGetIcon", id, wait, [&](const UpdateInfo2& info) {
        // No picture for none or several products: the caller's picture stays as it came.
        if (info.products.size() != 1)
            return info.products.empty() ? ZEL::PA::ERROR_DOES_NOT_EXIST : ZEL::PA::ERROR_NO_ERROR;
        product = *info.products.begin();
        single = true;
        return ZEL::PA::ERROR_NO_ERROR;
    });
    if (found != ZEL::PA::ERROR_NO_ERROR || !single)
        return found;
    // The product's icon is read once the update lock is given back, so a reader of updates never
    // holds it while it waits for the product lock.
    std::shared_ptr<ZEL::UIA::Picture> picture;
    const eError image = productGetImage(product, 0, picture, true);
    if (image != ZEL::PA::ERROR_NO_ERROR)
        return image;
    // The caller gets a copy of its own, as picture is a shared pointer that others may hold too.
    return ZEL::PA::copyPicture(*picture, icon) ? ZEL::PA::ERROR_NO_ERROR : ZEL::PA::ERROR_OPERATION_FAILED;
}

eError Engine::updateGetProducts(const DownloadID& id, std::vector<UPID>& products)
{
    // Passes false for wait, so it answers ERROR_ENGINE_BUSY rather than block.
    return readUpdate("Engine::updateGetProducts " + id.toString(), id, false, [&](const UpdateInfo2& info) {
        products.assign(info.products.begin(), info.products.end());
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

eError Engine::updateGetUPID(const DownloadID& id, UPID& upid, bool wait)
{
    // The nested query's own shared hold cannot meet a writer: this one keeps writers out.
    return readUpdate("Engine::updateGetUPID", id, wait, [&](const UpdateInfo2&) {
        std::vector<UPID> products;
        if (const eError listed = updateGetProducts(id, products); listed != ZEL::PA::ERROR_NO_ERROR)
            return listed;
        if (products.empty())
            return ZEL::PA::ERROR_DOES_NOT_EXIST;
        // For an update of several products this is the first in the record's own order; the
        // others are not reported.
        upid = products.front();
        return ZEL::PA::ERROR_NO_ERROR;
    });
}

} // namespace ZEL::PX3
