/*
 * Narrows the list of updates in passes that share one flag per update, `alive`, held by index.
 * Requirements and installed versions are checked first, then older versions within a group are
 * dropped, then dependencies are resolved against the installation and the updates still left. The
 * order matters: an update that fails an early pass can neither outdate another nor satisfy a
 * dependency. The wanted type is applied last, so updates of other types still take part in all
 * the passes before it.
 */
#include "PlainUpdateFilter.h"

#include <algorithm>

namespace productdb_fixtures {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Looks at all targets without the exclusions newerThanInstalled makes; a product without targets
// gives the default version.
VersionNumber highest(const PlainInstalled& product)
{
    VersionNumber top;
    for (const auto& target : product.targets)
        if (target.second > top)
            top = target.second;
    return top;
}

// Product types 1 and 8 have a version per target. Other types have a single one, seen only at
// target 1 and taken from the first entry whatever its target number is.
VersionNumber atTarget(const PlainInstalled& product, std::int32_t target)
{
    const bool everyTarget = product.productType == 1 || product.productType == 8;
    if (product.targets.empty())
        return {};
    if (!everyTarget)
        return target == 1 ? product.targets.front().second : VersionNumber();
    for (const auto& entry : product.targets)
        if (entry.first == target)
            return entry.second;
    return {};
}

bool newerThanInstalled(const PlainUpdate& update, const PlainInstallation& installed)
{
    // Only type 2 is compared with what is installed; other types pass here even if their products
    // are absent.
    if (update.type != 2)
        return true;
    // The first product alone decides, so a type 2 update needs at least one product.
    const auto found = installed.find(update.products.front());
    if (found == installed.end())
        return false;
    const PlainInstalled& product = found->second;
    if (product.productType != 1 && product.productType != 8) {
        const VersionNumber version = atTarget(product, 1);
        return !version.isNull() && version < update.version;
    }
    int count = 0;
    bool eight = false;
    for (const auto& [target, version] : product.targets) {
        // Entries outside 1 to 254, target 128 and null versions count neither as older nor as
        // present.
        if (target < 1 || target > 254 || target == 128 || version.isNull())
            continue;
        ++count;
        if (version < update.version) {
            // An older version at any other target settles it at once. Target 8 is only noted, as
            // its weight depends on whether other targets count.
            if (target != 8)
                return true;
            eight = true;
        }
    }
    // With target 8 at 1.0 alone, update 1.5 is newer; with target 1 at 2.0 beside it, `count` is
    // 2 and it is not. A product with no countable target lets the update through.
    return (eight && count == 1) || count == 0;
}

// The key points at an update's product list instead of copying it, so the hash has to go through
// the contents: equal lists in different updates must land in the same group. The order of the ids
// affects the result, which is why the lists have to be ascending.
struct GroupKeyHash {
    std::size_t operator()(const std::pair<std::int32_t, const std::vector<UPID>*>& key) const noexcept
    {
        std::size_t seed = std::size_t(key.first);
        for (const UPID& upid : *key.second)
            seed = seed * 1000003u ^ std::hash<UPID>()(upid);
        return seed;
    }
};

// Compares the lists and not the pointers, in agreement with the hash.
struct GroupKeyEqual {
    bool operator()(const std::pair<std::int32_t, const std::vector<UPID>*>& a,
        const std::pair<std::int32_t, const std::vector<UPID>*>& b) const
    {
        return a.first == b.first && *a.second == *b.second;
    }
};

} // namespace

std::vector<UPID> plainFilter(const std::vector<PlainUpdate>& updates, const PlainInstallation& installed, std::int32_t type)
{
    std::vector<char> alive(updates.size(), 1);
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const PlainUpdate& update = updates[i];
        for (const auto& [upid, condition] : update.requirements) {
            const auto found = installed.find(upid);
            // A required product has to be installed even when its condition is unrestricted;
            // otherwise its highest version has to match. One failure is enough to drop the
            // update.
            if (found == installed.end()
                || !(ZEL::PX3::isUnrestrictedPlatform(condition) || ZEL::PX3::matchesPlatform(condition, 1, highest(found->second)))) {
                alive[i] = 0;
                break;
            }
        }
        if (alive[i] && !newerThanInstalled(update, installed))
            alive[i] = 0;
    }

    // Only types 1, 2 and 6 compete, each within its own type and for exactly the same products.
    // The keys point into `updates`, which must not change while the map is in use.
    std::unordered_map<std::pair<std::int32_t, const std::vector<UPID>*>, std::vector<std::size_t>, GroupKeyHash, GroupKeyEqual> groups;
    for (std::size_t i = 0; i < updates.size(); ++i)
        if (alive[i] && (updates[i].type == 1 || updates[i].type == 2 || updates[i].type == 6))
            groups[{updates[i].type, &updates[i].products}].push_back(i);
    // Equal versions do not outdate each other: of 1.0, 1.2 and 1.2 in one group, the first goes
    // and both others stay.
    std::vector<char> outdated(updates.size(), 0);
    for (const auto& group : groups)
        for (std::size_t i : group.second)
            for (std::size_t j : group.second)
                if (updates[i].version < updates[j].version)
                    outdated[i] = 1;
    for (std::size_t i = 0; i < updates.size(); ++i)
        if (outdated[i])
            alive[i] = 0;

    // Maps each product to the surviving updates that carry it, so a dependency needs no search
    // through the whole list.
    std::unordered_map<UPID, std::vector<std::size_t>> carriers;
    for (std::size_t i = 0; i < updates.size(); ++i)
        if (alive[i])
            for (const UPID& product : updates[i].products)
                carriers[product].push_back(i);
    // A single pass in input order, which is why ascending ids matter. If the first update relies
    // on the second and the second is dropped later, the first stays; if the second relies on the
    // first and the first is dropped, both go.
    for (std::size_t i = 0; i < updates.size(); ++i) {
        if (!alive[i])
            continue;
        for (const auto& [upid, condition] : updates[i].dependencies) {
            const auto found = installed.find(upid);
            if (found != installed.end() && ZEL::PX3::matchesPlatform(condition, 1, highest(found->second)))
                continue;
            // Not met by the installation, so an update carrying the product may supply it with
            // its own version. `alive` is read again because this loop clears flags after
            // `carriers` was built.
            bool met = false;
            const auto carrying = carriers.find(upid);
            if (carrying != carriers.end())
                for (std::size_t j : carrying->second)
                    if (alive[j] && ZEL::PX3::matchesPlatform(condition, 1, updates[j].version)) {
                        met = true;
                        break;
                    }
            if (!met) {
                alive[i] = 0;
                break;
            }
        }
    }

    // Titles are held by pointer to avoid copies while sorting; they belong to `updates`, which
    // outlives this list.
    std::vector<std::pair<const std::string*, UPID>> kept;
    for (std::size_t i = 0; i < updates.size(); ++i)
        if (alive[i] && (type == 0 || updates[i].type == type))
            kept.emplace_back(&updates[i].title, updates[i].id);
    // The id breaks ties between equal titles, so the result does not depend on how the sort
    // treats equal elements.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return *a.first != *b.first ? *a.first < *b.first : a.second < b.second;
    });
    std::vector<UPID> ids;
    ids.reserve(kept.size());
    for (const auto& item : kept)
        ids.push_back(item.second);
    return ids;
}

} // namespace productdb_fixtures
