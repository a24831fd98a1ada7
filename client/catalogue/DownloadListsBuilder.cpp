#include "DownloadListsBuilder.h"

#include "DownloadRows.h"
#include "ProductInstallation.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace zel::cloud::client {

namespace {

using Row = DownloadListModel::Download;

// Both halves of the 16 bytes, so identifiers that differ in either spread.
struct UpidHash {
    std::size_t operator()(const commons::UPID& upid) const noexcept
    {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, upid.bytes().data(), sizeof low);
        std::memcpy(&high, upid.bytes().data() + 8, sizeof high);
        return std::size_t(low ^ (high * 0x9E3779B97F4A7C15ull));
    }
};
template <class T>
using ByUpid = std::unordered_map<commons::UPID, T, UpidHash>;

QString versionText(const commons::VersionNumber& version)
{
    return version.isNull() ? QString() : QString::fromStdString(version.toString(3));
}

// The resource of a product under one of its keys, in the order given.
QString resource(const QVector<ProductResource>* resources, std::initializer_list<const char*> keys)
{
    if (resources == nullptr)
        return {};
    for (const char* key : keys)
        for (const ProductResource& entry : *resources)
            if (entry.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0 && !entry.value.isEmpty())
                return entry.value;
    return {};
}

struct Context {
    const DownloadListsInput& input;
    ByUpid<const ProductsListEntry*> products;
    ByUpid<QString> bundleOf;
    ByUpid<const InstalledProduct*> installed;
};

// A row's download: the record its status and figures come from; for an install medium's
// installer, the update that has to be downloaded before it can be installed, if any.
struct RowSource {
    const ProductDownload& record;
    const ProductDownload* mediumUpdate = nullptr;
};

Row makeRow(const Context& c, ProductList list, RowSource source, const commons::UPID& upid,
    std::set<commons::DownloadID>& succeeded)
{
    const ProductDownload& record = source.record;
    Row row;
    row.downloadId = record.downloadId.isValid() ? record.downloadId : commons::DownloadID(upid);
    const auto product = c.products.find(upid);
    const ProductsListEntry* info = product == c.products.end() ? nullptr : product->second;
    const auto installedAt = c.installed.find(upid);
    const InstalledProduct* installed = installedAt == c.installed.end() ? nullptr : installedAt->second;
    row.name = info && !info->name.isEmpty() ? info->name
        : !record.displayName.isEmpty()      ? record.displayName
        : installed                          ? installed->name
                                             : QString();
    // While the update that follows a medium is under way, the row follows that download.
    const ProductDownload* update = source.mediumUpdate;
    const ProductDownload& progress = update && update->state != ProductDownload::NotStarted ? *update : record;
    ProductDownload shown;
    const ProductDownload* statusOf = &record;
    if (&progress != &record) {
        shown = record;
        shown.state = progress.state;
        statusOf = &shown;
    }
    const ProductInstallation installation = c.input.installation ? c.input.installation(upid) : ProductInstallation();
    row.status = rowStatus(list, *statusOf, installation, installed && installed->anyFolderBroken());
    if (list != ProductList::Installed
        && (row.status == DownloadListModel::FullProductInstallSuccessStatus
            || row.status == DownloadListModel::UpdateInstallSuccessStatus))
        succeeded.insert(row.downloadId);
    row.version = versionText(record.version);
    row.installedVersion = installed ? versionText(installed->version) : QString();
    // What is downloaded for the row: nothing for a medium's installer alone, the update for a
    // medium that needs one.
    const ProductDownload& downloaded = update ? *update : record;
    row.totalBytes = downloaded.bytesTotal ? downloaded.bytesTotal : downloaded.installerSize;
    row.downloadBytes = record.isFromMedia && !update ? 0 : row.totalBytes;
    const quint64 done = std::min(progress.bytesDone, row.totalBytes);
    row.remainingBytes = row.totalBytes - done;
    row.remainingSeconds = progress.secondsRemaining;
    row.progress = row.totalBytes ? double(done) / double(row.totalBytes) : 0.0;
    row.deploymentSource = !record.isFromMedia ? DownloadListModel::DownloadDeploymentSource
        : update                               ? DownloadListModel::MediaAndUpdateDownloadDeploymentSource
                                               : DownloadListModel::MediaDeploymentSource;
    if (record.isFromMedia)
        row.localInstallMediaName = record.mediaName;
    row.failureReason = installation.state == ProductInstallation::Failed ? installation.message : progress.failureText;
    if (info) {
        row.company = info->company;
        row.vendor = info->vendor;
        row.website = info->website;
    }
    if (const auto bundle = c.bundleOf.find(upid); bundle != c.bundleOf.end())
        row.bundleName = bundle->second;
    const auto found = c.input.resources.find(upid);
    const QVector<ProductResource>* resources = found == c.input.resources.end() ? nullptr : &found->second;
    const QUrl& service = c.input.serviceUrl;
    row.listIcon = imageUrl(resource(resources, {"listIcon", "icon"}), service);
    row.listIconHiRes = imageUrl(resource(resources, {"listIconHiRes", "listIcon", "icon"}), service);
    row.cardIcon = imageUrl(resource(resources, {"cardIcon", "icon"}), service);
    row.cardIconHiRes = imageUrl(resource(resources, {"cardIconHiRes", "cardIcon", "icon"}), service);
    row.headerImage = imageUrl(resource(resources, {"headerImage", "banner"}), service);
    row.headerImageHiRes = imageUrl(resource(resources, {"headerImageHiRes", "headerImage", "banner"}), service);
    row.headerBackgroundColor = colourText(resource(resources, {"headerBackgroundColor"}));
    row.descriptionShort = resource(resources, {"descriptionShort", "description_short"});
    row.isPlayer = record.type == ProductDownload::PlayerEdition;
    row.upid = QString::fromStdString(upid.toString());
    if (installed) {
        row.contentDir = installed->contentDir;
        row.installDir = installed->installDir;
        row.installDirVst = installed->installDirVst;
        row.installDirVst64 = installed->installDirVst64;
        row.contentDirBroken = installed->contentDirState == InstalledProduct::Broken;
        row.installDirBroken = installed->installDirState == InstalledProduct::Broken;
        row.installDirVstBroken = installed->installDirVstState == InstalledProduct::Broken;
        row.installDirVst64Broken = installed->installDirVst64State == InstalledProduct::Broken;
    }
    // Only a content library lacks an installer on purpose: it is added from a folder instead.
    const bool hasInstaller = record.downloadId.isValid();
    row.productIsImportable = info && info->isContentLibrary();
    row.artifactAvailable = hasInstaller || !row.productIsImportable;
    row.deployable = hasInstaller && isDeployable(list, row.status);
    return row;
}

} // namespace

DownloadLists buildDownloadLists(const DownloadListsInput& input, std::set<commons::DownloadID>& succeeded)
{
    Context c{input, {}, {}, {}};
    c.products.reserve(std::size_t(input.products.size()));
    c.installed.reserve(std::size_t(input.installed.size()));
    for (const ProductsListEntry& product : input.products) {
        c.products.emplace(product.upid, &product);
        if (product.isBundle)
            for (const commons::UPID& member : product.bundleMembers)
                c.bundleOf.emplace(member, product.name);
    }
    for (const InstalledProduct& product : input.installed)
        c.installed.emplace(product.upid, &product);

    // One pass over the records: each product's full (a medium's first), player and update
    // downloads, and the updates that follow a medium's installer.
    ByUpid<const ProductDownload*> full, update;
    std::unordered_multimap<commons::UPID, const ProductDownload*, UpidHash> afterMedium;
    for (const ProductDownload& record : input.downloads) {
        if (record.type == ProductDownload::Update && !record.isFromMedia) {
            if (record.baseVersion.isNull())
                update.emplace(record.upid, &record);
            else
                afterMedium.emplace(record.upid, &record);
        } else if (record.type == ProductDownload::FullProduct || record.type == ProductDownload::PlayerEdition) {
            auto [at, added] = full.emplace(record.upid, &record);
            if (!added && record.isFromMedia && !at->second->isFromMedia)
                at->second = &record;
        }
    }
    const auto sourceOf = [&](const ProductDownload& record) {
        RowSource source{record};
        if (record.isFromMedia) {
            const auto [from, to] = afterMedium.equal_range(record.upid);
            for (auto it = from; it != to; ++it)
                if (it->second->baseVersion == record.version)
                    source.mediumUpdate = it->second;
        }
        return source;
    };

    DownloadLists lists;
    lists.fullProducts.reserve(input.owned.size());
    lists.updates.reserve(input.installed.size());
    lists.installed.reserve(input.installed.size());
    for (const OwnedProduct& owned : input.owned) {
        const auto record = full.find(owned.upid);
        ProductDownload library;
        const ProductDownload* chosen = record != full.end() ? record->second : nullptr;
        if (!chosen) {
            // A content library without an installer is listed too: the user adds it from a folder.
            const auto product = c.products.find(owned.upid);
            if (product == c.products.end() || !product->second->isContentLibrary())
                continue;
            library.upid = owned.upid;
            library.type = ProductDownload::ContentLibrary;
            chosen = &library;
        }
        const bool isInstalled = c.installed.count(owned.upid) != 0;
        if (isInstalled && succeeded.count(chosen->downloadId.isValid() ? chosen->downloadId : commons::DownloadID(owned.upid)) == 0)
            continue;
        lists.fullProducts.append(makeRow(c, ProductList::FullProducts, sourceOf(*chosen), owned.upid, succeeded));
    }
    const ProductDownload none;
    for (const InstalledProduct& product : input.installed) {
        const auto record = update.find(product.upid);
        if (record != update.end())
            lists.updates.append(makeRow(c, ProductList::Updates, {*record->second}, product.upid, succeeded));
        // The installed row shows the update while there is one, else the installer it would be
        // installed again from.
        const auto installer = full.find(product.upid);
        const ProductDownload& shown = record != update.end() ? *record->second
            : installer != full.end()                        ? *installer->second
                                                             : none;
        lists.installed.append(makeRow(c, ProductList::Installed, sourceOf(shown), product.upid, succeeded));
    }
    for (const Row& row : lists.fullProducts)
        lists.deployableFullProducts += row.deployable;
    for (const Row& row : lists.updates)
        lists.deployableUpdates += row.deployable;
    return lists;
}

} // namespace zel::cloud::client
