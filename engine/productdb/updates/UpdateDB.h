#pragma once

#include "productdb/updates/UpdateList.h"

#include <engine/EngineError.h>
#include <engine/SupportsLogging.h>

#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

namespace ZEL::PX3 {

class Product;

// Update and product ids are random: two of their words mixed are hash enough, at a fraction of
// the cost of hashing every byte.
struct UpidWordsHash {
    std::size_t operator()(const zel::commons::UPID& upid) const noexcept;
};

// True and the product when the product with that UPID is installed.
using InstalledProductsProvider = std::function<bool(const zel::commons::UPID&, Product*&)>;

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
        ~UpdateFilter() override;

        void postProcessUpdateList();
        bool kept(const UpdateListEntry& entry) const;
        // After a run: the entries kept, in update id order.
        std::vector<const UpdateListEntry*> survivors() const;

        bool isNewerThanInstalled(const UpdateListEntry& entry);
        bool isLatestForProducts(const UpdateListEntry& entry);
        bool resolveDependencies(const UpdateListEntry& entry);

    protected:
        // Whether log lines are wanted at all: building them costs more than the filter itself.
        virtual bool logging() const;

    private:
        struct GroupTop;

        Product* installed(const zel::commons::UPID& upid);
        bool installedMatches(const UpdateDependency& dependency);
        bool requirementsMet(const UpdateInfo2& info);
        std::size_t positionOf(const UpdateListEntry& entry) const;
        void takeEntries();
        void indexGroups();
        void indexProducts();

        const UpdateList& m_view;
        UpdateList* m_list = nullptr;
        InstalledProductsProvider m_provider;
        // The provider's answers for this run: scans do not run while the filter does.
        std::unordered_map<zel::commons::UPID, Product*, UpidWordsHash> m_installed;
        // The entries in update id order and which of them are still in the list: a removal is a
        // flag, so the passes and the indexes below follow it at no cost.
        std::vector<const UpdateListEntry*> m_entries;
        std::vector<char> m_alive;
        // Step 2: the highest versions of each (type, products) group, by entry position.
        std::vector<GroupTop> m_groups;
        std::vector<std::size_t> m_groupOf;
        // Step 3: the positions of the entries that carry each product.
        std::unordered_map<zel::commons::UPID, std::vector<std::size_t>, UpidWordsHash> m_updatesOfProduct;
        // For kept(): the entries by address, with their positions.
        mutable std::vector<std::pair<const UpdateListEntry*, std::size_t>> m_byAddress;
    };

    explicit UpdateDB(InstalledProductsProvider provider = {});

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

    InstalledProductsProvider m_provider;
    std::uint64_t m_added = 0;
};

} // namespace ZEL::PX3
