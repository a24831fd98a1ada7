#include "productdb/updates/UpdateDB.h"

#include "productdb/products/Product.h"

#include <algorithm>
#include <tuple>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

using Triple = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
using Quad = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

Triple threeOf(const VersionNumber& v) { return {v.major, v.minor, v.micro}; }
Quad fourOf(const VersionNumber& v) { return {v.major, v.minor, v.micro, v.build}; }

bool isGroupedType(std::int32_t type) { return type == 1 || type == 2 || type == 6; }

struct GroupKey {
    std::int32_t type;
    const std::set<UPID>* products;
    friend bool operator==(const GroupKey& a, const GroupKey& b) { return a.type == b.type && *a.products == *b.products; }
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey& key) const noexcept
    {
        std::size_t seed = std::hash<std::int32_t>()(key.type);
        for (const UPID& upid : *key.products)
            seed ^= std::hash<UPID>()(upid) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

} // namespace

// A version is below another when both have a fourth number and the four compare lower, or else
// when the first three compare lower. So an entry is outdated exactly when its version is below
// the highest four of the group's versions with a fourth number (when it has one itself) or below
// the highest three of the versions that it compares by three.
struct UpdateDB::UpdateFilter::GroupTop {
    bool anyWithBuild = false;
    bool anyWithoutBuild = false;
    Quad topWithBuild{};
    Triple topThreeWithoutBuild{};
    Triple topThreeOfAll{};

    void add(const VersionNumber& v)
    {
        topThreeOfAll = std::max(topThreeOfAll, threeOf(v));
        if (v.hasBuild) {
            topWithBuild = anyWithBuild ? std::max(topWithBuild, fourOf(v)) : fourOf(v);
            anyWithBuild = true;
        } else {
            topThreeWithoutBuild = anyWithoutBuild ? std::max(topThreeWithoutBuild, threeOf(v)) : threeOf(v);
            anyWithoutBuild = true;
        }
    }

    bool outdates(const VersionNumber& v) const
    {
        if (!v.hasBuild)
            return threeOf(v) < topThreeOfAll;
        return (anyWithBuild && fourOf(v) < topWithBuild) || (anyWithoutBuild && threeOf(v) < topThreeWithoutBuild);
    }
};

UpdateDB::UpdateFilter::UpdateFilter(UpdateList& list, InstalledProductsProvider provider)
    : m_list(list), m_provider(std::move(provider))
{
}

Product* UpdateDB::UpdateFilter::installed(const UPID& upid)
{
    const auto found = m_installed.find(upid);
    if (found != m_installed.end())
        return found->second;
    Product* product = nullptr;
    if (!m_provider || !m_provider(upid, product))
        product = nullptr;
    m_installed.emplace(upid, product);
    return product;
}

bool UpdateDB::UpdateFilter::installedMatches(const UpdateDependency& dependency)
{
    Product* product = installed(dependency.first);
    return product && matchesPlatform(dependency.second, 1, product->getInstalledVersion(4096));
}

bool UpdateDB::UpdateFilter::requirementsMet(const UpdateInfo2& info)
{
    for (const UpdateDependency& requirement : info.requirements) {
        Product* product = installed(requirement.first);
        if (!product)
            return false;
        if (!isUnrestrictedPlatform(requirement.second)
            && !matchesPlatform(requirement.second, 1, product->getInstalledVersion(4096)))
            return false;
    }
    return true;
}

bool UpdateDB::UpdateFilter::isNewerThanInstalled(const UpdateListEntry& entry)
{
    if (entry.type != ZEL::PA::Update)
        return true;
    const UpdateInfo2& info = *entry.info;
    Product* product = info.products.empty() ? nullptr : installed(*info.products.begin());
    if (!product)
        return false;
    const std::uint32_t productType = product->record ? product->record->Type : 0;
    const bool everyTarget = productType == 1 || productType == 8;
    int withVersion = 0;
    bool target8Lower = false;
    auto visit = [&](std::int32_t target, const VersionNumber& version) {
        if (version.isNull())
            return false;
        ++withVersion;
        if (!(version < info.version))
            return false;
        log("Installed version for target " + std::to_string(target) + " is < update version", 7);
        if (target != 8)
            return true;
        target8Lower = true;
        return false;
    };
    if (everyTarget) {
        // The targets with a version, in ascending order: the same visits as asking 1 to 254.
        for (const auto& [target, installation] : product->targets)
            if (target >= 1 && target <= 254 && target != 128 && visit(target, product->getInstalledVersion(target)))
                return true;
    } else if (visit(1, product->getInstalledVersion(1))) {
        return true;
    }
    if (target8Lower && withVersion == 1)
        return true;
    if (withVersion > 0)
        return false;
    return everyTarget;
}

void UpdateDB::UpdateFilter::indexGroups()
{
    std::unordered_map<GroupKey, std::shared_ptr<GroupTop>, GroupKeyHash> groups;
    m_groupOf.clear();
    for (const UpdateListEntry& entry : m_list.get<ByUpdateId>()) {
        if (!isGroupedType(entry.type))
            continue;
        auto& top = groups[GroupKey{entry.type, &entry.info->products}];
        if (!top)
            top = std::make_shared<GroupTop>();
        top->add(entry.info->version);
        m_groupOf.emplace(entry.info.get(), top);
    }
}

bool UpdateDB::UpdateFilter::isLatestForProducts(const UpdateListEntry& entry)
{
    if (entry.type == 3 || entry.type == 4)
        return true;
    if (!isGroupedType(entry.type))
        return true;
    const auto found = m_groupOf.find(entry.info.get());
    if (found == m_groupOf.end()) {
        // Asked outside a run: index the list as it stands.
        indexGroups();
        return isLatestForProducts(entry);
    }
    return !found->second->outdates(entry.info->version);
}

void UpdateDB::UpdateFilter::indexProducts()
{
    m_candidates.clear();
    m_updatesOfProduct.clear();
    for (const UpdateListEntry& entry : m_list.get<ByUpdateId>()) {
        for (const UPID& product : entry.info->products)
            m_updatesOfProduct[product].push_back(m_candidates.size());
        m_candidates.push_back({entry.info.get(), true});
    }
}

bool UpdateDB::UpdateFilter::resolveDependencies(const UpdateListEntry& entry)
{
    if (m_candidates.empty() && !m_list.empty())
        indexProducts();
    for (const UpdateDependency& dependency : entry.info->dependencies) {
        if (installedMatches(dependency))
            continue;
        const auto found = m_updatesOfProduct.find(dependency.first);
        if (found == m_updatesOfProduct.end())
            return false;
        bool met = false;
        for (std::size_t position : found->second) {
            const Candidate& candidate = m_candidates[position];
            if (candidate.alive && matchesPlatform(dependency.second, 1, candidate.info->version)) {
                met = true;
                break;
            }
        }
        if (!met)
            return false;
    }
    return true;
}

void UpdateDB::UpdateFilter::postProcessUpdateList()
{
    log("UpdateDB::UpdateFilter::postProcessUpdateList", 5);
    auto& byId = m_list.get<ByUpdateId>();

    for (auto it = byId.begin(); it != byId.end();) {
        log("Processing step 1: " + it->info->title, 7);
        if (!requirementsMet(*it->info)) {
            log("Requirements for update not fulfilled", 8);
            it = byId.erase(it);
        } else if (!isNewerThanInstalled(*it)) {
            log("Installed version equal or higher than update version", 8);
            it = byId.erase(it);
        } else {
            log("Update is feasible (step 1)", 8);
            ++it;
        }
    }

    // Only the highest versions of a group survive, whatever the order of visits, so the group
    // tops taken before the pass decide every entry.
    indexGroups();
    for (auto it = byId.begin(); it != byId.end();) {
        log("Processing step 2: " + it->info->title, 7);
        if (!isLatestForProducts(*it)) {
            log("Update w/ higher version found", 8);
            it = byId.erase(it);
        } else {
            log("Update is feasible (step 2)", 8);
            ++it;
        }
    }
    m_groupOf.clear();

    indexProducts();
    std::size_t position = 0;
    for (auto it = byId.begin(); it != byId.end(); ++it, ++position) {
        log("Processing step 3: " + it->info->title, 7);
        if (!resolveDependencies(*it)) {
            log("Unresolvable dependency", 1);
            m_candidates[position].alive = false;
        } else {
            log("Update is feasible (step 3)", 8);
        }
    }
    position = 0;
    for (auto it = byId.begin(); it != byId.end(); ++position)
        it = m_candidates[position].alive ? std::next(it) : byId.erase(it);
    m_candidates.clear();
    m_updatesOfProduct.clear();
}

UpdateDB::UpdateDB(InstalledProductsProvider provider) : m_provider(std::move(provider)) {}

void UpdateDB::addUpdateInfo(const UpdateInfo2& info)
{
    if (info.updateId.isNull() || !matchesOsVersion(info.platform))
        return;
    log("UpdateDB::addUpdateInfo(2): " + info.title, 5);
    auto& byId = rawList.get<ByUpdateId>();
    const auto found = byId.find(info.updateId);
    if (found == byId.end())
        byId.insert(UpdateListEntry{info.updateId, info.type, std::make_shared<UpdateInfo2>(info)});
    else
        found->info->products.insert(info.products.begin(), info.products.end());
}

void UpdateDB::postProcessUpdateList()
{
    log("UpdateDB::postProcessUpdateList", 5);
    availableList = rawList;
    UpdateFilter(availableList, m_provider).postProcessUpdateList();
}

ZEL::PA::eError UpdateDB::getUpdateInfo(const UPID& updateId, std::shared_ptr<const UpdateInfo2>& out) const
{
    const auto& byId = rawList.get<ByUpdateId>();
    const auto found = byId.find(updateId);
    if (found == byId.end())
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    out = found->info;
    return ZEL::PA::ERROR_NO_ERROR;
}

void UpdateDB::getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<UPID>& out) const
{
    collectUpdateIds(availableList, type, out);
}

void UpdateDB::getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<UPID>& out,
                                     InstalledProductsProvider provider) const
{
    log("UpdateDB::getAvailableDownloads (InstalledProductsProvider)", 5);
    out.clear();
    UpdateList copy = rawList;
    UpdateFilter(copy, std::move(provider)).postProcessUpdateList();
    collectUpdateIds(copy, type, out);
}

void UpdateDB::collectUpdateIds(const UpdateList& list, ZEL::PA::eDownloadType type, std::vector<UPID>& out) const
{
    out.clear();
    const auto& rawById = rawList.get<ByUpdateId>();
    std::vector<std::pair<const std::string*, UPID>> titled;
    for (const UpdateListEntry& entry : list.get<ByType>()) {
        if (type != 0 && entry.type != type)
            continue;
        const auto found = rawById.find(entry.updateId);
        titled.emplace_back(found == rawById.end() ? nullptr : &found->info->title, entry.updateId);
    }
    // Byte-wise by title; an id missing from the raw list never counts as smaller.
    std::stable_sort(titled.begin(), titled.end(), [](const auto& a, const auto& b) {
        if (!a.first)
            return false;
        if (!b.first)
            return true;
        return *a.first < *b.first;
    });
    out.reserve(titled.size());
    for (const auto& item : titled)
        out.push_back(item.second);
}

void UpdateDB::clear()
{
    rawList.clear();
    availableList.clear();
}

} // namespace ZEL::PX3
