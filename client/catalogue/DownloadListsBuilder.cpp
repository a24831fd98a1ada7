#include "DownloadListsBuilder.h"

#include "DownloadRows.h"
#include "IdentifierKeys.h"
#include "ProductInstallation.h"
#include "oslayer/HostPath.h"

#include <algorithm>
#include <unordered_map>

namespace zel::cloud::client {

namespace {

using Row = DownloadListModel::Download;

template <class T>
using ByUpid = std::unordered_map<commons::UPID, T, IdHash, IdEqual>;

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

bool same(const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; }

// Every field: a field left out here would keep a row stale.
bool same(const ProductDownload& a, const ProductDownload& b)
{
    return sameId(a.downloadId, b.downloadId) && sameId(a.upid, b.upid) && a.type == b.type && same(a.displayName, b.displayName)
        && a.version == b.version && a.baseVersion == b.baseVersion && a.installerSize == b.installerSize
        && a.state == b.state && same(a.failureText, b.failureText) && same(a.installerPath, b.installerPath)
        && a.isFromMedia == b.isFromMedia && same(a.mediaVolume, b.mediaVolume) && same(a.mediaName, b.mediaName)
        && a.bytesDone == b.bytesDone && a.bytesTotal == b.bytesTotal && a.secondsRemaining == b.secondsRemaining
        && same(a.sha256, b.sha256);
}

bool same(const ProductsListEntry& a, const ProductsListEntry& b)
{
    return sameId(a.upid, b.upid) && same(a.name, b.name) && same(a.company, b.company) && same(a.vendor, b.vendor)
        && same(a.website, b.website) && same(a.playerName, b.playerName) && a.isBundle == b.isBundle
        && a.bundleMembers == b.bundleMembers && a.isOem == b.isOem && a.type == b.type;
}

bool same(const InstalledProduct& a, const InstalledProduct& b)
{
    return sameId(a.upid, b.upid) && a.version == b.version && same(a.name, b.name) && same(a.contentDir, b.contentDir)
        && same(a.installDir, b.installDir) && same(a.installDirVst, b.installDirVst)
        && same(a.installDirVst64, b.installDirVst64) && a.contentDirState == b.contentDirState
        && a.installDirState == b.installDirState && a.installDirVstState == b.installDirVstState
        && a.installDirVst64State == b.installDirVst64State;
}

bool same(const QVector<ProductResource>& a, const QVector<ProductResource>& b)
{
    if (a.isSharedWith(b))
        return true;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProductResource& x, const ProductResource& y) {
        return sameId(x.resourceId, y.resourceId) && same(x.key, y.key) && same(x.md5, y.md5) && same(x.type, y.type)
            && same(x.value, y.value);
    });
}

bool same(const ProductInstallation& a, const ProductInstallation& b)
{
    const InstallableArtifact &x = a.artifact, &y = b.artifact;
    return sameId(x.upid, y.upid) && same(x.name, y.name) && x.type == y.type && x.version == y.version
        && x.size == y.size && x.isLocal == y.isLocal && same(x.installerPath, y.installerPath) && a.state == b.state
        && !(a.progress < b.progress) && !(b.progress < a.progress) && same(a.message, b.message)
        && a.isContent == b.isContent;
}

using RowInputs = DownloadListsBuilder::RowInputs;
using KeptRows = std::map<commons::UPID, DownloadListsBuilder::KeptRow>;
using ForgottenRows = std::map<commons::UPID, commons::DownloadID>;

// What a row is made from this time, pointing into the input.
struct RowView {
    const commons::UPID& upid;
    const ProductDownload& record;
    const ProductDownload* mediumUpdate;
    const ProductDownload* followed;
    int finishedStatus;
    const ProductsListEntry* product;
    const InstalledProduct* installed;
    ProductInstallation installation;
    const QString* bundleName;
    const QVector<ProductResource>* resources;
};

bool matches(const RowView& v, const RowInputs& in)
{
    static const QString noName;
    static const QVector<ProductResource> noResources;
    return sameId(v.upid, in.upid) && same(v.record, in.record) && (v.mediumUpdate != nullptr) == in.hasMediumUpdate
        && (!v.mediumUpdate || same(*v.mediumUpdate, in.mediumUpdate)) && (v.followed != nullptr) == in.hasFollowed
        && (!v.followed || same(*v.followed, in.followed)) && v.finishedStatus == in.finishedStatus
        && (v.product != nullptr) == in.hasProduct
        && (!v.product || same(*v.product, in.product)) && (v.installed != nullptr) == in.hasInstalled
        && (!v.installed || same(*v.installed, in.installed)) && same(v.installation, in.installation)
        && same(v.bundleName ? *v.bundleName : noName, in.bundleName)
        && same(v.resources ? *v.resources : noResources, in.resources);
}

RowInputs capture(const RowView& v)
{
    RowInputs in;
    in.upid = v.upid;
    in.record = v.record;
    in.hasMediumUpdate = v.mediumUpdate != nullptr;
    if (v.mediumUpdate)
        in.mediumUpdate = *v.mediumUpdate;
    in.hasFollowed = v.followed != nullptr;
    if (v.followed)
        in.followed = *v.followed;
    in.finishedStatus = v.finishedStatus;
    in.hasProduct = v.product != nullptr;
    if (v.product)
        in.product = *v.product;
    in.hasInstalled = v.installed != nullptr;
    if (v.installed)
        in.installed = *v.installed;
    in.installation = v.installation;
    if (v.bundleName)
        in.bundleName = *v.bundleName;
    if (v.resources)
        in.resources = *v.resources;
    return in;
}

// A folder as the views take it, a file URL of the host folder (they hand it to folder dialogs and
// back to the relocation); the engine's text is a platform path. Empty without a host folder.
QString folderUrl(const QString& enginePath)
{
    if (enginePath.isEmpty())
        return {};
    const auto host = os::toHostPath(enginePath.toStdString());
    return host ? QUrl::fromLocalFile(QString::fromStdString(*host)).toString() : QString();
}

// Whether the scan lists the product at the version the installation put there, or a later one.
bool confirmedInstalled(const InstalledProduct* installed, const ProductInstallation& installation)
{
    return installed && installation.artifact.upid == installed->upid && !(installed->version < installation.artifact.version);
}

// The status of an installed product's row that rests on its installer: a downloaded installer or
// an installation the scan has confirmed leave the installed actions; a re-installation that
// runs or failed shows.
DownloadListModel::eStatus installedStatus(const ProductDownload& installer, const ProductInstallation& installation,
    const InstalledProduct* installed)
{
    const DownloadListModel::eStatus status =
        rowStatus(ProductList::Installed, installer, installation, installed && installed->anyFolderBroken());
    if (status == DownloadListModel::FullProductDownloadCompleteStatus
        || (status == DownloadListModel::FullProductInstallSuccessStatus && confirmedInstalled(installed, installation)))
        return DownloadListModel::UnknownStatus;
    return status;
}

// Whether the installed product's row follows its update: while the update runs, and after its
// success until the scan confirms it.
bool followsUpdate(int status, const ProductInstallation& installation, const InstalledProduct* installed)
{
    if (status == DownloadListModel::UnknownStatus || status == DownloadListModel::InstallationBrokenStatus)
        return false;
    return status != DownloadListModel::UpdateInstallSuccessStatus || !confirmedInstalled(installed, installation);
}

Row makeRow(ProductList list, const RowInputs& in, const QUrl& service)
{
    const commons::UPID& upid = in.upid;
    const ProductsListEntry* info = in.hasProduct ? &in.product : nullptr;
    const InstalledProduct* installed = in.hasInstalled ? &in.installed : nullptr;
    const ProductInstallation& installation = in.installation;
    // An installed product's row follows its update while that runs: status, bytes and progress.
    const ProductDownload* followed = in.hasFollowed ? &in.followed : nullptr;
    DownloadListModel::eStatus followedStatus = DownloadListModel::UnknownStatus;
    if (followed) {
        followedStatus = rowStatus(list, *followed, installation, installed && installed->anyFolderBroken());
        if (!followsUpdate(followedStatus, installation, installed))
            followed = nullptr;
    }
    const ProductDownload& record = in.record;
    const ProductDownload& source = followed ? *followed : record;
    Row row;
    row.downloadId = record.downloadId.isValid()     ? record.downloadId
        : followed && followed->downloadId.isValid() ? followed->downloadId
                                                     : commons::DownloadID(upid);
    // An installed product under its own name, never its update's title.
    const QString& ownName = list == ProductList::Installed && installed && !installed->name.isEmpty()
        ? installed->name
        : record.displayName;
    row.name = info && !info->name.isEmpty() ? info->name
        : !ownName.isEmpty()                 ? ownName
        : installed                          ? installed->name
                                             : QString();
    // While the update that follows a medium is under way, the row follows that download.
    const ProductDownload* update = in.hasMediumUpdate ? &in.mediumUpdate : nullptr;
    const ProductDownload& progress = update && update->state != ProductDownload::NotStarted ? *update : source;
    ProductDownload shown;
    const ProductDownload* statusOf = &source;
    if (&progress != &source) {
        shown = source;
        shown.state = progress.state;
        statusOf = &shown;
    }
    if (in.finishedStatus >= 0)
        row.status = DownloadListModel::eStatus(in.finishedStatus);
    else if (followed)
        row.status = followedStatus;
    else if (list == ProductList::Installed)
        row.status = installedStatus(record, installation, installed);
    else
        row.status = rowStatus(list, *statusOf, installation, installed && installed->anyFolderBroken());
    row.version = versionText(record.version);
    row.installedVersion = installed ? versionText(installed->version) : QString();
    // What is downloaded for the row: nothing for a medium's installer alone, the update for a
    // medium that needs one.
    const ProductDownload& downloaded = update ? *update : source;
    row.totalBytes = downloaded.bytesTotal ? downloaded.bytesTotal : downloaded.installerSize;
    row.downloadBytes = source.isFromMedia && !update ? 0 : row.totalBytes;
    const quint64 done = std::min(progress.bytesDone, row.totalBytes);
    row.remainingBytes = row.totalBytes - done;
    row.remainingSeconds = progress.secondsRemaining;
    row.progress = row.totalBytes ? double(done) / double(row.totalBytes) : 0.0;
    row.deploymentSource = !source.isFromMedia ? DownloadListModel::DownloadDeploymentSource
        : update                               ? DownloadListModel::MediaAndUpdateDownloadDeploymentSource
                                               : DownloadListModel::MediaDeploymentSource;
    if (source.isFromMedia)
        row.localInstallMediaName = source.mediaName;
    row.failureReason = installation.state == ProductInstallation::Failed ? installation.message : progress.failureText;
    if (info) {
        row.company = info->company;
        row.vendor = info->vendor;
        row.website = info->website;
    }
    row.bundleName = in.bundleName;
    const QVector<ProductResource>* resources = in.resources.isEmpty() ? nullptr : &in.resources;
    if (resources) {
        row.listIcon = imageUrl(resource(resources, {"listIcon", "icon"}), service);
        row.listIconHiRes = imageUrl(resource(resources, {"listIconHiRes", "listIcon", "icon"}), service);
        row.cardIcon = imageUrl(resource(resources, {"cardIcon", "icon"}), service);
        row.cardIconHiRes = imageUrl(resource(resources, {"cardIconHiRes", "cardIcon", "icon"}), service);
        row.headerImage = imageUrl(resource(resources, {"headerImage", "banner"}), service);
        row.headerImageHiRes = imageUrl(resource(resources, {"headerImageHiRes", "headerImage", "banner"}), service);
        row.headerBackgroundColor = colourText(resource(resources, {"headerBackgroundColor"}));
        row.descriptionShort = resource(resources, {"descriptionShort", "description_short"});
    }
    row.isPlayer = record.type == ProductDownload::PlayerEdition;
    row.upid = QString::fromStdString(upid.toString());
    if (installed) {
        row.contentDir = folderUrl(installed->contentDir);
        row.installDir = folderUrl(installed->installDir);
        row.installDirVst = folderUrl(installed->installDirVst);
        row.installDirVst64 = folderUrl(installed->installDirVst64);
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

// One list being built against the rows of the last build: a row whose inputs are unchanged at
// its place is taken over, and while every row is, the last vector itself is the result.
class ListBuild {
public:
    ListBuild(ProductList list, QVector<Row>& lastRows, std::vector<RowInputs>& lastInputs, const QUrl& service,
        KeptRows& kept, ForgottenRows& forgotten)
        : m_list(list)
        , m_lastRows(lastRows)
        , m_last(lastRows)
        , m_inputs(lastInputs)
        , m_service(service)
        , m_kept(kept)
        , m_forgotten(forgotten)
    {
    }

    // The row made or taken over for the view; none for a success already forgotten.
    void add(const RowView& view)
    {
        if (m_list != ProductList::Installed && wasForgotten(view))
            return;
        const int at = m_count++;
        const bool kept = std::size_t(at) < m_inputs.size() && at < m_lastRows.size() && matches(view, m_inputs[at]);
        if (kept) {
            if (m_diverged)
                m_rows.append(m_last[at]);
        } else {
            if (!m_diverged) {
                m_diverged = true;
                m_rows.reserve(std::max(m_lastRows.size(), at + 1));
                for (int i = 0; i < at; ++i)
                    m_rows.append(m_last[i]);
            }
            if (std::size_t(at) < m_inputs.size())
                m_inputs[at] = capture(view);
            else
                m_inputs.push_back(capture(view));
            m_rows.append(makeRow(m_list, m_inputs[at], m_service));
        }
        const Row& row = m_diverged ? m_rows.constLast() : m_last[at];
        m_deployable += row.deployable;
        if (m_list != ProductList::Installed)
            keep(view, row.status);
    }

    // The row of a product no longer offered in this list, from its kept record: it stays while
    // its installation runs, since the rescan that lists the product installed and the recheck
    // that withdraws the offer may both come before the installation's success.
    // Once the installation succeeded the row keeps the status it ended with, whatever the
    // product's installation record says later (an update or a re-installation replaces it).
    template <class MakeView>
    void addKept(const commons::UPID& upid, const MakeView& makeView)
    {
        const auto kept = m_kept.find(upid);
        if (kept == m_kept.end())
            return;
        RowView view = makeView(upid, kept->second.record);
        if (!kept->second.succeeded && !installationRan(rowStatus(m_list, view.record, view.installation, false))) {
            m_kept.erase(kept);
            return;
        }
        if (kept->second.succeeded)
            view.finishedStatus = kept->second.status;
        add(view);
    }

    // The rows, kept as the last ones for the next build.
    QVector<Row> finish(int& deployable)
    {
        deployable = m_deployable;
        m_inputs.resize(std::size_t(m_count));
        if (!m_diverged && m_count != m_lastRows.size())
            m_rows = m_last.mid(0, m_count);
        else if (!m_diverged)
            m_rows = m_last;
        m_lastRows = m_rows;
        return m_rows;
    }

private:
    static bool succeeded(int status)
    {
        return status == DownloadListModel::FullProductInstallSuccessStatus
            || status == DownloadListModel::UpdateInstallSuccessStatus;
    }
    // Whether the view is the offer whose success a refresh has already taken off the list. The
    // recheck that withdraws the offer may answer only after the refresh began; until then the
    // offer must not bring its finished row back, nor be kept again as a success.
    bool wasForgotten(const RowView& view)
    {
        const auto at = m_forgotten.find(view.upid);
        if (at == m_forgotten.end())
            return false;
        if (at->second == view.record.downloadId && succeeded(rowStatus(m_list, view.record, view.installation, false)))
            return true;
        // Another offer, or the same one installed again: it shows as it is from now on.
        m_forgotten.erase(at);
        return false;
    }
    static bool installationRan(int status)
    {
        return succeeded(status) || status == DownloadListModel::FullProductInstallQueuedStatus
            || status == DownloadListModel::FullProductInstallActiveStatus
            || status == DownloadListModel::UpdateInstallQueuedStatus || status == DownloadListModel::UpdateInstallActiveStatus;
    }

    // Keeps the record of a row whose installation runs or succeeded; forgets one whose
    // installation ended otherwise, unless it succeeded earlier in this run.
    void keep(const RowView& view, int status)
    {
        const auto kept = m_kept.find(view.upid);
        if (installationRan(status)) {
            DownloadListsBuilder::KeptRow& entry = kept != m_kept.end() ? kept->second : m_kept[view.upid];
            if (&entry.record != &view.record)
                entry.record = view.record;
            if (succeeded(status) && !entry.succeeded) {
                entry.succeeded = true;
                entry.status = status;
            }
        } else if (kept != m_kept.end() && !kept->second.succeeded) {
            m_kept.erase(kept);
        }
    }

    const ProductList m_list;
    QVector<Row>& m_lastRows;
    const QVector<Row>& m_last; // read through this: the model shares the vector, a write would copy it
    std::vector<RowInputs>& m_inputs;
    const QUrl& m_service;
    KeptRows& m_kept;
    ForgottenRows& m_forgotten;
    QVector<Row> m_rows;
    int m_count = 0;
    int m_deployable = 0;
    bool m_diverged = false;
};

template <class T>
const T* found(const ByUpid<const T*>& map, const commons::UPID& upid)
{
    const auto at = map.find(upid);
    return at == map.end() ? nullptr : at->second;
}

} // namespace

void DownloadListsBuilder::forgetFinishedRows()
{
    for (Memory& memory : m_lists)
        for (auto kept = memory.kept.begin(); kept != memory.kept.end();) {
            if (!kept->second.succeeded) {
                ++kept;
                continue;
            }
            memory.forgotten[kept->first] = kept->second.record.downloadId;
            kept = memory.kept.erase(kept);
        }
}

DownloadLists DownloadListsBuilder::build(const DownloadListsInput& input)
{
    if (input.serviceUrl != m_serviceUrl) {
        // Every image address may change.
        m_serviceUrl = input.serviceUrl;
        for (Memory& memory : m_lists)
            memory.inputs.clear();
    }
    ByUpid<const ProductsListEntry*> products;
    ByUpid<const QString*> bundleOf;
    ByUpid<const InstalledProduct*> installed;
    products.reserve(std::size_t(input.products.size()));
    installed.reserve(std::size_t(input.installed.size()));
    for (const ProductsListEntry& product : input.products) {
        products.emplace(product.upid, &product);
        if (product.isBundle)
            for (const commons::UPID& member : product.bundleMembers)
                bundleOf.emplace(member, &product.name);
    }
    for (const InstalledProduct& product : input.installed)
        installed.emplace(product.upid, &product);

    // One pass over the records: each product's full (a medium's first), player and update
    // downloads, and the updates that follow a medium's installer.
    ByUpid<const ProductDownload*> full, update;
    full.reserve(std::size_t(input.downloads.size()));
    update.reserve(std::size_t(input.installed.size()));
    std::unordered_multimap<commons::UPID, const ProductDownload*, IdHash, IdEqual> afterMedium;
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
    const auto view = [&](const commons::UPID& upid, const ProductDownload& record) {
        const ProductDownload* mediumUpdate = nullptr;
        if (record.isFromMedia) {
            const auto [from, to] = afterMedium.equal_range(upid);
            for (auto it = from; it != to; ++it)
                if (it->second->baseVersion == record.version)
                    mediumUpdate = it->second;
        }
        const auto resources = input.resources.find(upid);
        const auto bundle = bundleOf.find(upid);
        return RowView{upid, record, mediumUpdate, nullptr, -1, found(products, upid), found(installed, upid),
            input.installation ? input.installation(upid) : ProductInstallation(),
            bundle == bundleOf.end() ? nullptr : bundle->second,
            resources == input.resources.end() ? nullptr : &resources->second};
    };

    const auto listBuild = [&](ProductList list, Memory& memory) {
        return ListBuild(list, memory.rows, memory.inputs, m_serviceUrl, memory.kept, memory.forgotten);
    };
    ListBuild fullRows = listBuild(ProductList::FullProducts, m_lists[1]);
    for (const OwnedProduct& owned : input.owned) {
        const auto record = full.find(owned.upid);
        ProductDownload library;
        const ProductDownload* chosen = record != full.end() ? record->second : nullptr;
        if (!chosen) {
            // A content library without an installer is listed too: the user adds it from a folder.
            const ProductsListEntry* product = found(products, owned.upid);
            if (product && product->isContentLibrary()) {
                library.upid = owned.upid;
                library.type = ProductDownload::ContentLibrary;
                chosen = &library;
            }
        }
        if (chosen && installed.count(owned.upid) == 0)
            fullRows.add(view(owned.upid, *chosen));
        else
            fullRows.addKept(owned.upid, view);
    }
    ListBuild updateRows = listBuild(ProductList::Updates, m_lists[0]);
    ListBuild installedRows = listBuild(ProductList::Installed, m_lists[2]);
    const ProductDownload none;
    for (const InstalledProduct& product : input.installed) {
        const auto record = update.find(product.upid);
        if (record != update.end())
            updateRows.add(view(product.upid, *record->second));
        else
            updateRows.addKept(product.upid, view);
        // The installed row is the product with the installer it would be installed again from
        // (the update's record only for a product without one), and follows the update.
        const auto installer = full.find(product.upid);
        const ProductDownload* offeredUpdate = record != update.end() ? record->second : nullptr;
        const ProductDownload& own = installer != full.end() ? *installer->second
            : offeredUpdate                                  ? *offeredUpdate
                                                             : none;
        RowView installedView = view(product.upid, own);
        if (offeredUpdate && offeredUpdate != &own)
            installedView.followed = offeredUpdate;
        installedRows.add(installedView);
    }

    DownloadLists lists;
    int ignored = 0;
    lists.fullProducts = fullRows.finish(lists.deployableFullProducts);
    lists.updates = updateRows.finish(lists.deployableUpdates);
    lists.installed = installedRows.finish(ignored);
    return lists;
}

} // namespace zel::cloud::client
