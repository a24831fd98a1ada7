#pragma once

#include "productdb/products/ProductUpidTable.h"
#include "productdb/updates/UpdateList.h"

#include <engine/EngineError.h>
#include <engine/SupportsLogging.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <vector>

namespace ZEL::PX3 {

class Product;

// True and the product when the product with that UPID is installed.
using InstalledProductsProvider = std::function<bool(const zel::commons::UPID&, Product*&)>;

// What the filter reads of each entry of a list, side by side, in any order: taken from a record
// while it is at hand, so that preparing the filter later reads these compact arrays rather than
// every record and its nodes again.
struct UpdateListFacts {
    struct Entry {
        zel::commons::UPID updateId;
        const UpdateListEntry* entry = nullptr;
        std::int32_t type = 0;
        std::uint64_t sequence = 0;
        zel::commons::VersionNumber version;
        // Slices of the arrays below; the products ascending, as the record's set holds them.
        std::uint32_t productStart = 0, productEnd = 0;
        std::uint32_t requirementStart = 0, requirementEnd = 0;
        std::uint32_t dependencyStart = 0, dependencyEnd = 0;
    };

    std::vector<Entry> entries;
    std::vector<zel::commons::UPID> products;
    std::vector<UpdateDependency> requirements;
    std::vector<UpdateDependency> dependencies;

    void add(const UpdateListEntry& entry);
    // The entry at that index gained products: its slice is taken again from its record.
    void retakeProducts(std::size_t index);
    void clear();
};

// What the filter's passes need of a list that does not depend on the installed products: the
// entries in update id order, their (type, products) groups, and the product ids they name, each
// numbered once, with the entries that carry each. Made once per state of the list.
struct PreparedUpdateList {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    explicit PreparedUpdateList(const UpdateList& list);
    // The same from the facts of the list's entries, taken in any order.
    explicit PreparedUpdateList(const UpdateListFacts& facts);

    std::vector<const UpdateListEntry*> entries;
    // By entry, copies of what the passes read of each record, side by side.
    std::vector<std::int32_t> types;
    std::vector<std::uint64_t> sequences;
    std::vector<zel::commons::VersionNumber> versions;
    std::vector<std::size_t> groupOf; // std::size_t(-1) for the types that are not grouped
    std::size_t groupCount = 0;
    std::vector<zel::commons::UPID> upids; // by number
    std::vector<std::uint32_t> firstProduct; // by entry: the number of its first product, or kNone
    // By entry, the numbers of its requirements' and dependencies' products, in their order, and
    // their conditions.
    std::vector<std::uint32_t> requirementStart, requirementUpids;
    std::vector<std::uint32_t> dependencyStart, dependencyUpids;
    std::vector<Requirement> requirementConditions, dependencyConditions;
    // By number n, carriers[carrierStart[n] .. carrierStart[n + 1]): the positions of the entries
    // whose products contain it, ascending.
    std::vector<std::uint32_t> carrierStart;
    std::vector<std::uint32_t> carriers;
};

// The updates the account service reported and those of them that suit this computer.
// No lock of its own: the engine's update lock guards it.
class UpdateDB : public SupportsLogging {
public:
    // Removes from a list the updates whose requirements, installed versions, newer siblings or
    // dependencies rule them out. Made for one run; reads the records, never changes them, so a
    // dependency met in one run is judged again in the next.
    class UpdateFilter : public SupportsLogging {
    public:
        // Filters the list in place.
        UpdateFilter(UpdateList& list, InstalledProductsProvider provider);
        // Only judges the list: after the run, kept() tells what filtering in place would keep.
        UpdateFilter(const UpdateList& list, InstalledProductsProvider provider);
        // Judges a list prepared before; it must not change while the filter lives.
        UpdateFilter(const UpdateList& list, std::shared_ptr<const PreparedUpdateList> prepared,
            InstalledProductsProvider provider);
        ~UpdateFilter() override;

        void postProcessUpdateList();
        bool kept(const UpdateListEntry& entry) const;
        // After a run: the entries kept, in update id order.
        std::vector<const UpdateListEntry*> survivors() const;
        // The same as positions of the prepared list's entries.
        std::vector<std::uint32_t> survivorPositions() const;

        bool isNewerThanInstalled(const UpdateListEntry& entry);
        bool isLatestForProducts(const UpdateListEntry& entry);
        bool resolveDependencies(const UpdateListEntry& entry);

    protected:
        // Whether log lines are wanted at all: building them costs more than the filter itself.
        virtual bool logging() const;

    private:
        struct GroupTop;
        struct InstalledFacts;

        Product* installed(const zel::commons::UPID& upid);
        // What the passes read of the product of that number, asked of the provider once.
        const InstalledFacts& installedNumber(std::uint32_t number);
        // Copies what the passes read of an installed product (none for null).
        void takeFacts(Product* product, InstalledFacts& facts);
        // The same for an update of that version, of type Update, the first product as given.
        bool isNewerThanInstalled(const zel::commons::VersionNumber& updateVersion, Product* product);
        bool isNewerThanInstalled(const zel::commons::VersionNumber& updateVersion, const InstalledFacts& installed) const;
        // The same for the entry at that position of the run's entries.
        bool isLatestAt(std::size_t position, const UpdateListEntry& entry) const;
        bool resolveDependenciesAt(std::size_t position, const UpdateListEntry& entry);
        bool installedMatches(const UpdateDependency& dependency);
        std::size_t positionOf(const UpdateListEntry& entry) const;
        void takeEntries();
        void prepare();
        void indexGroups();

        const UpdateList& m_view;
        UpdateList* m_list = nullptr;
        std::shared_ptr<const PreparedUpdateList> m_prepared;
        InstalledProductsProvider m_provider;
        // The provider's answers by product number of the prepared list, asked once each and kept
        // as copies of what the passes read: a product's later visits read these, not its nodes.
        std::vector<InstalledFacts> m_numberFacts;
        std::vector<char> m_numberAsked;
        // The targets of the facts' installed versions, side by side.
        std::vector<std::pair<std::int32_t, zel::commons::VersionNumber>> m_targetVersions;
        // The provider's answers for this run: scans do not run while the filter does.
        std::unordered_map<zel::commons::UPID, Product*, UpidWordsHash> m_installed;
        // The entries in update id order and which of them are still in the list: a removal is a
        // flag, so the passes and the indexes below follow it at no cost.
        std::vector<const UpdateListEntry*> m_entries;
        std::vector<char> m_alive;
        // Step 2: the highest versions of each (type, products) group, by entry position.
        std::vector<GroupTop> m_groups;
        std::vector<std::size_t> m_groupOf;
        // For kept(): the entries by address, with their positions.
        mutable std::vector<std::pair<const UpdateListEntry*, std::size_t>> m_byAddress;
    };

    explicit UpdateDB(InstalledProductsProvider provider = {});
    ~UpdateDB() override;
    UpdateDB(const UpdateDB&) = delete;
    UpdateDB& operator=(const UpdateDB&) = delete;

    void addUpdateInfo(const UpdateInfo2& info);
    // The same entry, the record moved into its shared copy rather than copied: for a caller that
    // has no further use for the parsed record.
    void addUpdateInfo(UpdateInfo2&& info);
    void postProcessUpdateList();
    ZEL::PA::eError getUpdateInfo(const zel::commons::UPID& updateId, std::shared_ptr<const UpdateInfo2>& out) const;
    // Type 0 asks for every type; ids ordered by title.
    void getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<zel::commons::UPID>& out) const;
    void getAvailableDownloads(ZEL::PA::eDownloadType type, std::vector<zel::commons::UPID>& out,
        InstalledProductsProvider provider) const;
    void collectUpdateIds(const UpdateList& list, ZEL::PA::eDownloadType type, std::vector<zel::commons::UPID>& out) const;
    void clear();

    UpdateList rawList;
    UpdateList availableList;

private:
    template <typename MakeShared>
    void addRecord(const UpdateInfo2& info, MakeShared&& shared);
    // The raw list prepared for the filter, made again after it changed. The lists change only
    // through the members above.
    std::shared_ptr<const PreparedUpdateList> preparedRawList() const;
    // Lets go of the lists' shares of the records, the raw list's in the order they were added.
    void releaseRecords();

    InstalledProductsProvider m_provider;
    std::uint64_t m_added = 0;
    // The facts of the raw list's entries, by order of adding since the last clear: the entry
    // added as number m_factsBase + 1 is the first.
    UpdateListFacts m_facts;
    std::uint64_t m_factsBase = 0;
    std::uint64_t m_changes = 0;
    // Callers that only read (under a shared update lock) may ask at the same time.
    mutable std::mutex m_preparedLock;
    mutable std::shared_ptr<const PreparedUpdateList> m_prepared;
    mutable std::uint64_t m_preparedChanges = 0;
};

} // namespace ZEL::PX3
