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
        UpdateFilter(UpdateList& list, InstalledProductsProvider provider);

        void postProcessUpdateList();
        bool isNewerThanInstalled(const UpdateListEntry& entry);
        bool isLatestForProducts(const UpdateListEntry& entry);
        bool resolveDependencies(const UpdateListEntry& entry);

    private:
        struct GroupTop;
        struct Candidate {
            const UpdateInfo2* info;
            bool alive;
        };

        Product* installed(const zel::commons::UPID& upid);
        bool installedMatches(const UpdateDependency& dependency);
        bool requirementsMet(const UpdateInfo2& info);
        void indexGroups();
        void indexProducts();

        UpdateList& m_list;
        InstalledProductsProvider m_provider;
        // The provider's answers for this run: scans do not run while the filter does.
        std::unordered_map<zel::commons::UPID, Product*> m_installed;
        // Step 2: the highest versions of each (type, products) group.
        std::unordered_map<const UpdateInfo2*, std::shared_ptr<const GroupTop>> m_groupOf;
        // Step 3: the entries still in the list, in update id order, and which carry each product.
        std::vector<Candidate> m_candidates;
        std::unordered_map<zel::commons::UPID, std::vector<std::size_t>> m_updatesOfProduct;
    };

    explicit UpdateDB(InstalledProductsProvider provider = {});

    void addUpdateInfo(const UpdateInfo2& info);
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
    InstalledProductsProvider m_provider;
};

} // namespace ZEL::PX3
