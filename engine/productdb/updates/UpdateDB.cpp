#include "productdb/updates/UpdateDB.h"

#include "productdb/products/Product.h"

#include <engine/EngineLogStream.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

using Triple = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
using Quad = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

Triple threeOf(const VersionNumber& v) { return {v.major, v.minor, v.micro}; }
Quad fourOf(const VersionNumber& v) { return {v.major, v.minor, v.micro, v.build}; }

bool isGroupedType(std::int32_t type) { return type == 1 || type == 2 || type == 6; }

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

// What the passes read of an installed product during one run: scans do not run while the
// filter does, so the copies stay true.
struct UpdateDB::UpdateFilter::InstalledFacts {
    bool installed = false;
    // Product types 1 and 8 are judged by every target, the others by target 1 alone.
    bool everyTarget = false;
    VersionNumber highest; // the installed version for target 4096
    VersionNumber standalone; // for target 1
    // For every target: the targets 1 to 254 but 128 with a version, ascending, in m_targetVersions.
    std::uint32_t targetStart = 0, targetEnd = 0;
};

UpdateDB::UpdateFilter::UpdateFilter(UpdateList& list, InstalledProductsProvider provider)
    : m_view(list)
    , m_list(&list)
    , m_provider(std::move(provider))
{
}

UpdateDB::UpdateFilter::UpdateFilter(const UpdateList& list, InstalledProductsProvider provider)
    : m_view(list)
    , m_provider(std::move(provider))
{
}

UpdateDB::UpdateFilter::UpdateFilter(const UpdateList& list, std::shared_ptr<const PreparedUpdateList> prepared,
    InstalledProductsProvider provider)
    : m_view(list)
    , m_prepared(std::move(prepared))
    , m_provider(std::move(provider))
{
}

UpdateDB::UpdateFilter::~UpdateFilter() = default;

bool UpdateDB::UpdateFilter::logging() const { return engineLogStream().isOpen(); }

void UpdateListFacts::add(const UpdateListEntry& entry)
{
    const UpdateInfo2& info = *entry.info;
    Entry& facts = entries.emplace_back();
    facts.updateId = entry.updateId;
    facts.entry = &entry;
    facts.type = entry.type;
    facts.sequence = entry.sequence;
    facts.version = info.version;
    facts.productStart = std::uint32_t(products.size());
    products.insert(products.end(), info.products.begin(), info.products.end());
    facts.productEnd = std::uint32_t(products.size());
    facts.requirementStart = std::uint32_t(requirements.size());
    requirements.insert(requirements.end(), info.requirements.begin(), info.requirements.end());
    facts.requirementEnd = std::uint32_t(requirements.size());
    facts.dependencyStart = std::uint32_t(dependencies.size());
    dependencies.insert(dependencies.end(), info.dependencies.begin(), info.dependencies.end());
    facts.dependencyEnd = std::uint32_t(dependencies.size());
}

void UpdateListFacts::retakeProducts(std::size_t index)
{
    // The old slice stays unused: products are gained rarely.
    Entry& facts = entries[index];
    const std::set<UPID>& gained = facts.entry->info->products;
    facts.productStart = std::uint32_t(products.size());
    products.insert(products.end(), gained.begin(), gained.end());
    facts.productEnd = std::uint32_t(products.size());
}

void UpdateListFacts::clear()
{
    entries.clear();
    products.clear();
    requirements.clear();
    dependencies.clear();
}

namespace {

UpdateListFacts factsOf(const UpdateList& list)
{
    UpdateListFacts facts;
    facts.entries.reserve(list.size());
    for (const UpdateListEntry& entry : list.get<ByUpdateId>())
        facts.add(entry);
    return facts;
}

// A (type, products) group: the products a slice of the facts' products.
struct SliceKey {
    std::int32_t type;
    const UPID* products;
    std::uint32_t count;
    friend bool operator==(const SliceKey& a, const SliceKey& b)
    {
        return a.type == b.type && a.count == b.count && std::equal(a.products, a.products + a.count, b.products);
    }
};

struct SliceKeyHash {
    std::size_t operator()(const SliceKey& key) const noexcept
    {
        std::size_t seed = std::hash<std::int32_t>()(key.type);
        for (std::uint32_t i = 0; i < key.count; ++i)
            seed ^= UpidWordsHash()(key.products[i]) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

// The (type, products) groups numbered in order of first sight, in an open-addressing table
// sized once for one group per entry.
class GroupNumbers {
public:
    explicit GroupNumbers(std::size_t most)
    {
        std::size_t size = 16;
        while (size < most * 2)
            size <<= 1;
        m_slots.assign(size, Slot());
        m_mask = size - 1;
    }

    std::size_t number(const SliceKey& key)
    {
        const std::size_t hash = SliceKeyHash()(key);
        std::size_t at = hash & m_mask;
        while (m_slots[at].number != std::size_t(-1)) {
            if (m_slots[at].hash == hash && m_slots[at].key == key)
                return m_slots[at].number;
            at = (at + 1) & m_mask;
        }
        m_slots[at] = Slot{key, hash, m_count};
        return m_count++;
    }

    std::size_t count() const { return m_count; }

private:
    struct Slot {
        SliceKey key{0, nullptr, 0};
        std::size_t hash = 0;
        std::size_t number = std::size_t(-1);
    };

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

// Product ids numbered in order of first sight. An open-addressing table sized once for every
// id that may be numbered: no node per id, and a look-up reads one slot or a few neighbours.
class UpidNumbers {
public:
    UpidNumbers(std::size_t most, std::vector<UPID>& upids)
        : m_upids(upids)
    {
        std::size_t size = 16;
        while (size < most * 2)
            size <<= 1;
        m_slots.assign(size, Slot());
        m_mask = size - 1;
    }

    std::uint32_t number(const UPID& upid)
    {
        Slot& slot = slotOf(upid);
        if (slot.number == PreparedUpdateList::kNone) {
            slot.id = upid;
            slot.number = std::uint32_t(m_upids.size());
            m_upids.push_back(upid);
        }
        return slot.number;
    }

    // kNone for an id that was never numbered.
    std::uint32_t find(const UPID& upid) const { return const_cast<UpidNumbers*>(this)->slotOf(upid).number; }

private:
    struct Slot {
        UPID id;
        std::uint32_t number = PreparedUpdateList::kNone;
    };

    Slot& slotOf(const UPID& upid)
    {
        std::size_t at = UpidWordsHash()(upid) & m_mask;
        while (m_slots[at].number != PreparedUpdateList::kNone && !(m_slots[at].id == upid))
            at = (at + 1) & m_mask;
        return m_slots[at];
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<UPID>& m_upids;
};

} // namespace

PreparedUpdateList::PreparedUpdateList(const UpdateList& list)
    : PreparedUpdateList(factsOf(list)) {}

PreparedUpdateList::PreparedUpdateList(const UpdateListFacts& facts)
{
    // The facts in update id order: ids compare byte-wise, as two big-endian words do.
    const std::size_t count = facts.entries.size();
    struct IdKey {
        std::uint64_t high, low;
        std::uint32_t index;
    };
    std::vector<IdKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& bytes = facts.entries[i].updateId.bytes();
        std::uint64_t high = 0, low = 0;
        for (int b = 0; b < 8; ++b) {
            high = high << 8 | bytes[b];
            low = low << 8 | bytes[8 + b];
        }
        keys[i] = IdKey{high, low, std::uint32_t(i)};
    }
    auto idBefore = [](const IdKey& a, const IdKey& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; };
    if (!std::is_sorted(keys.begin(), keys.end(), idBefore))
        std::sort(keys.begin(), keys.end(), idBefore);
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = keys[i].index;

    entries.reserve(count);
    GroupNumbers groups(count);
    groupOf.assign(count, std::size_t(-1));
    // At most the first products, the requirements and the dependencies are numbered.
    UpidNumbers numbers(count + facts.requirements.size() + facts.dependencies.size(), upids);
    auto number = [&numbers](const UPID& upid) { return numbers.number(upid); };
    types.reserve(count);
    sequences.reserve(count);
    versions.reserve(count);
    firstProduct.reserve(count);
    requirementStart.reserve(count + 1);
    dependencyStart.reserve(count + 1);
    // Sized once from the facts' arrays, which hold each entry's slices (and unused old product
    // slices of entries that gained products): upper bounds.
    requirementUpids.reserve(facts.requirements.size());
    requirementConditions.reserve(facts.requirements.size());
    dependencyUpids.reserve(facts.dependencies.size());
    dependencyConditions.reserve(facts.dependencies.size());
    for (std::size_t i = 0; i < count; ++i) {
        const UpdateListFacts::Entry& entry = facts.entries[order[i]];
        entries.push_back(entry.entry);
        types.push_back(entry.type);
        sequences.push_back(entry.sequence);
        versions.push_back(entry.version);
        const UPID* products = facts.products.data() + entry.productStart;
        const std::uint32_t productCount = entry.productEnd - entry.productStart;
        if (isGroupedType(entry.type))
            groupOf[i] = groups.number(SliceKey{entry.type, products, productCount});
        firstProduct.push_back(productCount == 0 ? kNone : number(products[0]));
        requirementStart.push_back(std::uint32_t(requirementUpids.size()));
        for (std::uint32_t k = entry.requirementStart; k < entry.requirementEnd; ++k) {
            requirementUpids.push_back(number(facts.requirements[k].first));
            requirementConditions.push_back(facts.requirements[k].second);
        }
        dependencyStart.push_back(std::uint32_t(dependencyUpids.size()));
        for (std::uint32_t k = entry.dependencyStart; k < entry.dependencyEnd; ++k) {
            dependencyUpids.push_back(number(facts.dependencies[k].first));
            dependencyConditions.push_back(facts.dependencies[k].second);
        }
    }
    requirementStart.push_back(std::uint32_t(requirementUpids.size()));
    dependencyStart.push_back(std::uint32_t(dependencyUpids.size()));
    groupCount = groups.count();

    // The carriers of each number, counted first and then placed, in entry order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> carried; // number, entry position
    carried.reserve(facts.products.size());
    for (std::size_t i = 0; i < count; ++i) {
        const UpdateListFacts::Entry& entry = facts.entries[order[i]];
        for (std::uint32_t k = entry.productStart; k < entry.productEnd; ++k) {
            const std::uint32_t found = numbers.find(facts.products[k]);
            if (found != kNone)
                carried.emplace_back(found, std::uint32_t(i));
        }
    }
    carrierStart.assign(upids.size() + 1, 0);
    for (const auto& item : carried)
        ++carrierStart[item.first + 1];
    for (std::size_t n = 0; n < upids.size(); ++n)
        carrierStart[n + 1] += carrierStart[n];
    carriers.resize(carried.size());
    std::vector<std::uint32_t> placed(carrierStart.begin(), carrierStart.end() - 1);
    for (const auto& item : carried)
        carriers[placed[item.first]++] = item.second;
}

void UpdateDB::UpdateFilter::prepare()
{
    if (!m_prepared)
        m_prepared = std::make_shared<PreparedUpdateList>(m_view);
    m_numberFacts.assign(m_prepared->upids.size(), InstalledFacts());
    m_numberAsked.assign(m_prepared->upids.size(), 0);
    m_targetVersions.clear();
}

void UpdateDB::UpdateFilter::takeEntries()
{
    prepare();
    m_entries = m_prepared->entries;
    m_alive.assign(m_entries.size(), 1);
}

std::size_t UpdateDB::UpdateFilter::positionOf(const UpdateListEntry& entry) const
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), entry.updateId,
        [](const UpdateListEntry* e, const UPID& id) { return e->updateId < id; });
    return found != m_entries.end() && (*found)->updateId == entry.updateId ? std::size_t(found - m_entries.begin())
                                                                            : m_entries.size();
}

bool UpdateDB::UpdateFilter::kept(const UpdateListEntry& entry) const
{
    if (m_byAddress.size() != m_entries.size()) {
        m_byAddress.clear();
        m_byAddress.reserve(m_entries.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_byAddress.emplace_back(m_entries[i], i);
        std::sort(m_byAddress.begin(), m_byAddress.end());
    }
    const auto found = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), std::make_pair(&entry, std::size_t(0)));
    return found != m_byAddress.end() && found->first == &entry && m_alive[found->second];
}

std::vector<std::uint32_t> UpdateDB::UpdateFilter::survivorPositions() const
{
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_alive[i])
            kept.push_back(std::uint32_t(i));
    return kept;
}

std::vector<const UpdateListEntry*> UpdateDB::UpdateFilter::survivors() const
{
    std::vector<const UpdateListEntry*> kept;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_alive[i])
            kept.push_back(m_entries[i]);
    return kept;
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

const UpdateDB::UpdateFilter::InstalledFacts& UpdateDB::UpdateFilter::installedNumber(std::uint32_t number)
{
    static const InstalledFacts none;
    if (number == PreparedUpdateList::kNone)
        return none;
    if (!m_numberAsked[number]) {
        m_numberAsked[number] = 1;
        // Each number is asked once: no need to keep the answer by UPID as well.
        Product* product = nullptr;
        if (m_provider && m_provider(m_prepared->upids[number], product))
            takeFacts(product, m_numberFacts[number]);
    }
    return m_numberFacts[number];
}

void UpdateDB::UpdateFilter::takeFacts(Product* product, InstalledFacts& facts)
{
    facts = InstalledFacts();
    if (!product)
        return;
    facts.installed = true;
    const std::uint32_t productType = product->record ? product->record->Type : 0;
    facts.everyTarget = productType == 1 || productType == 8;
    facts.highest = product->getInstalledVersion(4096);
    facts.targetStart = facts.targetEnd = std::uint32_t(m_targetVersions.size());
    if (!facts.everyTarget) {
        facts.standalone = product->getInstalledVersion(1);
        return;
    }
    // The targets with a version, in ascending order: the same visits as asking 1 to 254. For
    // these product types a target's installed version is its installation's.
    for (const auto& [target, installation] : product->targets)
        if (target >= 1 && target <= 254 && target != 128 && !installation.version.isNull())
            m_targetVersions.emplace_back(target, installation.version);
    facts.targetEnd = std::uint32_t(m_targetVersions.size());
}

bool UpdateDB::UpdateFilter::installedMatches(const UpdateDependency& dependency)
{
    Product* product = installed(dependency.first);
    return product && matchesPlatform(dependency.second, 1, product->getInstalledVersion(4096));
}

bool UpdateDB::UpdateFilter::isNewerThanInstalled(const UpdateListEntry& entry)
{
    if (entry.type != ZEL::PA::Update)
        return true;
    const UpdateInfo2& info = *entry.info;
    return isNewerThanInstalled(info.version, info.products.empty() ? nullptr : installed(*info.products.begin()));
}

bool UpdateDB::UpdateFilter::isNewerThanInstalled(const VersionNumber& updateVersion, Product* product)
{
    // The copies made for this question are dropped again.
    const std::size_t targets = m_targetVersions.size();
    InstalledFacts facts;
    takeFacts(product, facts);
    const bool newer = isNewerThanInstalled(updateVersion, facts);
    m_targetVersions.resize(targets);
    return newer;
}

bool UpdateDB::UpdateFilter::isNewerThanInstalled(const VersionNumber& updateVersion, const InstalledFacts& installed) const
{
    if (!installed.installed)
        return false;
    int withVersion = 0;
    bool target8Lower = false;
    auto visit = [&](std::int32_t target, const VersionNumber& version) {
        if (version.isNull())
            return false;
        ++withVersion;
        if (!(version < updateVersion))
            return false;
        if (logging())
            log("Installed version for target " + std::to_string(target) + " is < update version", 7);
        if (target != 8)
            return true;
        target8Lower = true;
        return false;
    };
    if (installed.everyTarget) {
        for (std::uint32_t k = installed.targetStart; k < installed.targetEnd; ++k)
            if (visit(m_targetVersions[k].first, m_targetVersions[k].second))
                return true;
    } else if (visit(1, installed.standalone)) {
        return true;
    }
    if (target8Lower && withVersion == 1)
        return true;
    if (withVersion > 0)
        return false;
    return installed.everyTarget;
}

void UpdateDB::UpdateFilter::indexGroups()
{
    // The tops of the entries still in the list, by the groups of the prepared list.
    m_groups.assign(m_prepared->groupCount, GroupTop());
    m_groupOf = m_prepared->groupOf;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_alive[i] && m_groupOf[i] != std::size_t(-1))
            m_groups[m_groupOf[i]].add(m_prepared->versions[i]);
}

bool UpdateDB::UpdateFilter::isLatestForProducts(const UpdateListEntry& entry)
{
    if (!isGroupedType(entry.type))
        return true;
    if (m_entries.empty())
        takeEntries();
    if (m_groupOf.size() != m_entries.size())
        indexGroups();
    return isLatestAt(positionOf(entry), entry);
}

bool UpdateDB::UpdateFilter::isLatestAt(std::size_t position, const UpdateListEntry& entry) const
{
    // The group of an entry of the run knows its type: the entry itself is not read.
    if (position >= m_groupOf.size() || m_groupOf[position] == std::size_t(-1))
        return true;
    if (m_entries[position] != &entry)
        return !isGroupedType(entry.type) || !m_groups[m_groupOf[position]].outdates(entry.info->version);
    return !m_groups[m_groupOf[position]].outdates(m_prepared->versions[position]);
}

bool UpdateDB::UpdateFilter::resolveDependencies(const UpdateListEntry& entry)
{
    if (m_entries.empty())
        takeEntries();
    return resolveDependenciesAt(positionOf(entry), entry);
}

bool UpdateDB::UpdateFilter::resolveDependenciesAt(std::size_t position, const UpdateListEntry& entry)
{
    if (position >= m_entries.size() || m_entries[position] != &entry) {
        // An entry of another list: its dependencies' carriers are looked for among ours.
        for (const UpdateDependency& dependency : entry.info->dependencies) {
            if (installedMatches(dependency))
                continue;
            bool met = false;
            for (std::size_t i = 0; i < m_entries.size() && !met; ++i)
                met = m_alive[i] && m_entries[i]->info->products.count(dependency.first)
                    && matchesPlatform(dependency.second, 1, m_entries[i]->info->version);
            if (!met)
                return false;
        }
        return true;
    }
    const PreparedUpdateList& prepared = *m_prepared;
    for (std::uint32_t at = prepared.dependencyStart[position]; at < prepared.dependencyStart[position + 1]; ++at) {
        const std::uint32_t number = prepared.dependencyUpids[at];
        const Requirement& condition = prepared.dependencyConditions[at];
        const InstalledFacts& installed = installedNumber(number);
        if (installed.installed && matchesPlatform(condition, 1, installed.highest))
            continue;
        bool met = false;
        for (std::uint32_t c = prepared.carrierStart[number]; c < prepared.carrierStart[number + 1]; ++c) {
            const std::uint32_t carrier = prepared.carriers[c];
            if (m_alive[carrier] && matchesPlatform(condition, 1, prepared.versions[carrier])) {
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
    const bool lines = logging();
    auto judge = [&](std::size_t i, bool feasible, const char* removal, unsigned level, const char* feasibleLine) {
        if (!feasible)
            m_alive[i] = 0;
        if (lines)
            log(feasible ? feasibleLine : removal, feasible ? 8 : level);
    };
    if (lines)
        log("UpdateDB::UpdateFilter::postProcessUpdateList", 5);
    takeEntries();

    const PreparedUpdateList& prepared = *m_prepared;
    auto requirementsMetAt = [&](std::size_t i) {
        for (std::uint32_t k = prepared.requirementStart[i]; k < prepared.requirementStart[i + 1]; ++k) {
            const InstalledFacts& installed = installedNumber(prepared.requirementUpids[k]);
            if (!installed.installed)
                return false;
            const Requirement& condition = prepared.requirementConditions[k];
            if (!isUnrestrictedPlatform(condition) && !matchesPlatform(condition, 1, installed.highest))
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const UpdateListEntry& entry = *m_entries[i];
        if (lines)
            log("Processing step 1: " + entry.info->title, 7);
        if (!requirementsMetAt(i))
            judge(i, false, "Requirements for update not fulfilled", 8, nullptr);
        else
            judge(i, prepared.types[i] != ZEL::PA::Update || isNewerThanInstalled(prepared.versions[i], installedNumber(prepared.firstProduct[i])),
                "Installed version equal or higher than update version", 8, "Update is feasible (step 1)");
    }

    // Only the highest versions of a group survive, whatever the order of visits, so the group
    // tops taken before the pass decide every entry.
    indexGroups();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_alive[i])
            continue;
        const UpdateListEntry& entry = *m_entries[i];
        if (lines)
            log("Processing step 2: " + entry.info->title, 7);
        judge(i, isLatestAt(i, entry), "Update w/ higher version found", 8, "Update is feasible (step 2)");
    }

    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_alive[i])
            continue;
        const UpdateListEntry& entry = *m_entries[i];
        if (lines)
            log("Processing step 3: " + entry.info->title, 7);
        judge(i, resolveDependenciesAt(i, entry), "Unresolvable dependency", 1, "Update is feasible (step 3)");
    }
    m_groups.clear();
    m_groupOf.clear();

    if (m_list) {
        auto& byId = m_list->get<ByUpdateId>();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (!m_alive[i])
                byId.erase(byId.iterator_to(*m_entries[i]));
        m_entries.clear();
        m_alive.clear();
    }
}

UpdateDB::UpdateDB(InstalledProductsProvider provider)
    : m_provider(std::move(provider)) {}

UpdateDB::~UpdateDB() { releaseRecords(); }

void UpdateDB::releaseRecords()
{
    // Records freed in the order they were made free their memory far faster than in the random
    // order of their ids, which the list's own teardown would take.
    availableList.clear();
    if (m_facts.entries.size() != rawList.size())
        return;
    for (const UpdateListFacts::Entry& facts : m_facts.entries)
        // Not a key of either index: the entry may change it in place.
        const_cast<UpdateListEntry*>(facts.entry)->info.reset();
}

void UpdateDB::addUpdateInfo(const UpdateInfo2& info)
{
    // A copy is made only for a record that is taken.
    addRecord(info, [&info] { return std::make_shared<UpdateInfo2>(info); });
}

void UpdateDB::addUpdateInfo(UpdateInfo2&& info)
{
    addRecord(info, [&info] { return std::make_shared<UpdateInfo2>(std::move(info)); });
}

template <typename MakeShared>
void UpdateDB::addRecord(const UpdateInfo2& info, MakeShared&& shared)
{
    if (info.updateId.isNull() || !matchesOsVersion(info.platform))
        return;
    if (engineLogStream().isOpen())
        log("UpdateDB::addUpdateInfo(2): " + info.title, 5);
    auto& byId = rawList.get<ByUpdateId>();
    // The place looked up once serves as the hint of the insertion.
    const auto found = byId.lower_bound(info.updateId);
    ++m_changes;
    if (found == byId.end() || found->updateId != info.updateId) {
        const UPID updateId = info.updateId;
        const std::int32_t type = info.type;
        const auto inserted = byId.insert(found, UpdateListEntry{updateId, type, shared(), ++m_added});
        m_facts.add(*inserted);
    } else {
        std::set<UPID>& products = found->info->products;
        const std::size_t before = products.size();
        products.insert(info.products.begin(), info.products.end());
        if (products.size() != before)
            m_facts.retakeProducts(std::size_t(found->sequence - 1 - m_factsBase));
    }
}

void UpdateDB::postProcessUpdateList()
{
    log("UpdateDB::postProcessUpdateList", 5);
    // The filtered copy of the raw list, made from the survivors alone: the same entries, in the
    // same type order, as copying everything and removing the rest.
    const std::shared_ptr<const PreparedUpdateList> prepared = preparedRawList();
    UpdateFilter filter(std::as_const(rawList), prepared, m_provider);
    filter.postProcessUpdateList();
    // The raw list's type order is type, then order of adding: the survivors inserted in that
    // order keep it, each placed at the end of the type order at once.
    std::vector<std::uint32_t> kept = filter.survivorPositions();
    std::sort(kept.begin(), kept.end(), [&prepared](std::uint32_t a, std::uint32_t b) {
        const std::int32_t typeA = prepared->types[a], typeB = prepared->types[b];
        return typeA != typeB ? typeA < typeB : prepared->sequences[a] < prepared->sequences[b];
    });
    availableList.clear();
    auto& byType = availableList.get<ByType>();
    for (std::uint32_t position : kept)
        byType.insert(byType.end(), *prepared->entries[position]);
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
    // Judging the raw list leaves it as it is and gives the ids a filtered copy would hold. Type
    // order then title order is one sort by title, type and order of adding.
    UpdateFilter filter(rawList, preparedRawList(), std::move(provider));
    filter.postProcessUpdateList();
    std::vector<const UpdateListEntry*> kept = filter.survivors();
    if (type != 0)
        kept.erase(std::remove_if(kept.begin(), kept.end(), [type](const UpdateListEntry* e) { return e->type != type; }),
            kept.end());
    std::sort(kept.begin(), kept.end(), [](const UpdateListEntry* a, const UpdateListEntry* b) {
        const int order = a->info->title.compare(b->info->title);
        if (order != 0)
            return order < 0;
        return a->type != b->type ? a->type < b->type : a->sequence < b->sequence;
    });
    out.reserve(kept.size());
    for (const UpdateListEntry* entry : kept)
        out.push_back(entry->updateId);
}

void UpdateDB::collectUpdateIds(const UpdateList& list, ZEL::PA::eDownloadType type, std::vector<UPID>& out) const
{
    out.clear();
    const auto& rawById = rawList.get<ByUpdateId>();
    std::vector<std::pair<const std::string*, UPID>> titled;
    for (const UpdateListEntry& entry : list.get<ByType>()) {
        if (type != 0 && entry.type != type)
            continue;
        // The available list holds the raw list's own records; any other list's ids are looked up.
        if (&list == &rawList || &list == &availableList) {
            titled.emplace_back(&entry.info->title, entry.updateId);
            continue;
        }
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

std::shared_ptr<const PreparedUpdateList> UpdateDB::preparedRawList() const
{
    const std::lock_guard<std::mutex> hold(m_preparedLock);
    if (!m_prepared || m_preparedChanges != m_changes || m_prepared->entries.size() != rawList.size()) {
        // The facts taken while adding describe the raw list as long as it changed only through
        // the members above.
        if (m_facts.entries.size() == rawList.size())
            m_prepared = std::make_shared<const PreparedUpdateList>(m_facts);
        else
            m_prepared = std::make_shared<const PreparedUpdateList>(rawList);
        m_preparedChanges = m_changes;
    }
    return m_prepared;
}

void UpdateDB::clear()
{
    releaseRecords();
    rawList.clear();
    availableList.clear();
    m_facts.clear();
    m_factsBase = m_added;
    ++m_changes;
    const std::lock_guard<std::mutex> hold(m_preparedLock);
    m_prepared.reset();
}

} // namespace ZEL::PX3
