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

Row makeRow(const Context& c, ProductList list, const ProductDownload& record, const commons::UPID& upid,
    std::set<commons::DownloadID>& succeeded)
{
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
    const ProductInstallation installation = c.input.installation ? c.input.installation(upid) : ProductInstallation();
    row.status = rowStatus(list, record, installation, installed && installed->anyFolderBroken());
    if (row.status == DownloadListModel::FullProductInstallSuccessStatus || row.status == DownloadListModel::UpdateInstallSuccessStatus)
        succeeded.insert(row.downloadId);
    row.version = versionText(record.version);
    row.installedVersion = installed ? versionText(installed->version) : QString();
    row.totalBytes = record.bytesTotal ? record.bytesTotal : record.installerSize;
    row.downloadBytes = std::min(record.bytesDone, row.totalBytes);
    row.remainingBytes = row.totalBytes - row.downloadBytes;
    row.remainingSeconds = record.secondsRemaining;
    row.progress = row.totalBytes ? double(row.downloadBytes) / double(row.totalBytes) : 0.0;
    row.deploymentSource = record.isFromMedia ? DownloadListModel::MediaDeploymentSource : DownloadListModel::DownloadDeploymentSource;
    row.failureReason = installation.state == ProductInstallation::Failed ? installation.message : record.failureText;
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
    row.artifactAvailable = record.downloadId.isValid();
    row.deployable = isDeployable(list, row.status) && row.artifactAvailable;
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

    // One pass over the records: each product's full (a medium's first), player and update downloads.
    ByUpid<const ProductDownload*> full, update;
    for (const ProductDownload& record : input.downloads) {
        if (record.type == ProductDownload::Update && !record.isFromMedia && record.baseVersion.isNull()) {
            update.emplace(record.upid, &record);
        } else if (record.type == ProductDownload::FullProduct || record.type == ProductDownload::PlayerEdition) {
            auto [at, added] = full.emplace(record.upid, &record);
            if (!added && record.isFromMedia && !at->second->isFromMedia)
                at->second = &record;
        }
    }

    DownloadLists lists;
    for (const OwnedProduct& owned : input.owned) {
        const auto record = full.find(owned.upid);
        if (record == full.end())
            continue;
        const bool isInstalled = c.installed.count(owned.upid) != 0;
        if (isInstalled && succeeded.count(record->second->downloadId) == 0)
            continue;
        lists.fullProducts.append(makeRow(c, ProductList::FullProducts, *record->second, owned.upid, succeeded));
    }
    const ProductDownload none;
    for (const InstalledProduct& product : input.installed) {
        const auto record = update.find(product.upid);
        if (record != update.end())
            lists.updates.append(makeRow(c, ProductList::Updates, *record->second, product.upid, succeeded));
        lists.installed.append(makeRow(c, ProductList::Installed, record != update.end() ? *record->second : none,
            product.upid, succeeded));
    }
    for (const Row& row : lists.fullProducts)
        lists.deployableFullProducts += row.deployable;
    for (const Row& row : lists.updates)
        lists.deployableUpdates += row.deployable;
    return lists;
}

} // namespace zel::cloud::client
