/*
 * Implements the engine interface with answers a test chooses, so deployment code can run without
 * the engine. A test first stores products, result codes and refusals, then lets the code under
 * test call the interface, and last reads back the folders, registrations and number of location
 * checks. Both sides share state behind one mutex. Calls outside that range get a fixed answer,
 * mostly a not-implemented error. The scan class at the end notes requests without a lock, so it
 * has to be used from one thread at a time.
 */
#pragma once

#include "IEasyPAL.h"
#include "InstalledProductsScan.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zel::cloud::client::test {

using commons::UPID;

// The engine bridge with the answers a deployment test sets up; thread-safe. A library
// descriptor's owner is the UPID written in the file, as the engine reads it from the file.
class FakeEngineBridge : public IEasyPAL {
public:
    // Tests fill this by position, as in {"Strings", "Grand Strings", 4, {}}, so a new or moved
    // field changes what existing tests set.
    struct Product {
        std::string name; // folder name of the product
        std::string displayName; // empty: the engine has none
        std::int32_t type = 1;
        std::map<std::int32_t, std::string> binaries; // by installation target
    };
    // One accepted folder call. Content and installation folders share this list in the order they
    // were set, and only the target tells them apart.
    struct FolderSet {
        UPID upid;
        std::int32_t target = 0; // 0: the content folder
        std::wstring folder;
    };

    // Needed before a name, type or binary is asked for; until then those queries answer with an
    // invalid-argument error.
    void setProduct(const UPID& upid, const Product& product);
    // Fails the next folder of that target (0: content) that is set.
    void refuseFolder(std::int32_t target);
    // Stays in force for later registrations until it is set again, unlike a refused folder, which
    // fails once.
    void setAddProductResult(eError code);
    // Also lasts until it is switched back. While it is on, the check returns an error and does
    // not touch the state argument.
    void setLocationCheckFails(bool fails);

    std::vector<FolderSet> foldersSet() const;
    // Holds the attempts, not the successes: with an error set as the result, the pair is still
    // added.
    std::vector<std::pair<ZEL::PA::SNPID, std::string>> addedProducts() const;
    int locationChecks() const;

    eError getProductName(const UPID& upid, std::string& name) override;
    eError getDisplayName(const UPID& upid, std::string& name) override;
    eError getProductType(const UPID& upid, std::int32_t& type) override;
    eError getBinaryName(const UPID& upid, std::int32_t target, std::string& name) override;
    // Ends up as target 0 in foldersSet().
    eError setContentDir(const UPID& upid, const std::wstring& folder) override;
    eError setInstalledDir(const UPID& upid, std::int32_t target, const std::wstring& folder) override;
    // Reads the file at the path on each call, so a test can change a descriptor between two
    // checks.
    eError checkProductLocation(const UPID& upid, const std::string& path, std::int32_t& state) override;
    eError addProduct(ZEL::PA::SNPID snpid, const std::string& path) override;

    // Not asked by the deployment classes.
    eError expandBundle(const UPID&, std::vector<UPID>&) override { return no(); }
    // An unexpected call to one of these yields an error that the caller has to handle; it does
    // not fail the test by itself.
    eError getProductInfo(const UPID&, PALProductInfo&) override { return no(); }
    eError getDisplayName(ZEL::PA::SNPID, std::string&) override { return no(); }
    eError getUPID(ZEL::PA::SNPID, UPID&) override { return no(); }
    eError isBundle(const UPID&, bool&) override { return no(); }
    bool isOemProduct(const std::string&, const std::string&) override { return false; }
    eError isOemProduct(const UPID&, bool&) override { return no(); }
    // Returns a reference, so the empty set has to be a member that outlives the call.
    const std::set<UPID>& getBundlePlayers(const UPID&) override { return m_noPlayers; }
    bool exists(ZEL::PA::SNPID) override { return false; }
    bool exists(const UPID&) override { return false; }
    eError getInternalName(const UPID&, std::string&) override { return no(); }
    eError getInstalledVersion(const UPID&, std::int32_t, commons::VersionNumber&) override { return no(); }
    eError getCompany(const UPID&, std::string&) override { return no(); }
    eError getVendor(const UPID&, std::string&) override { return no(); }
    eError getWebsite(const UPID&, std::string&) override { return no(); }
    eError getRegistryKey(const UPID&, std::string&) override { return no(); }
    eError getContentDir(const UPID&, std::string&) override { return no(); }
    eError getInstallDir(const UPID&, std::int32_t, std::string&) override { return no(); }
    eError getRelevantProducts(std::vector<UPID>&) override { return no(); }
    eError getDownloadDir(std::string&) override { return no(); }
    eError setDownloadDir(const std::string&) override { return no(); }
    eError getMetalinkUrl(const commons::DownloadID&, std::string&) override { return no(); }
    eError getDownloadTargetFile(const commons::DownloadID&, std::string&) override { return no(); }
    eError setProxySettings(const std::string&, std::int32_t, bool) override { return no(); }
    eError parseAndAddDownloadMetadata(const std::string&) override { return no(); }
    eError getAvailableDownloads(std::int32_t, const InstalledProducts&, ZEL::PA::HUpdateInfoList&) override { return no(); }
    eError getAvailableDownloads(std::int32_t, ZEL::PA::HUpdateInfoList&) override { return no(); }
    eError checkProductLocation(ZEL::PA::SNPID, const std::string&, std::int32_t&) override { return no(); }
    eError getSNPID(const UPID&, ZEL::PA::SNPID&) override { return no(); }
    eError getUpdateInfo(const ZEL::PA::HUpdateInfo&, PALUpdateInfo&) override { return no(); }

private:
    // One shared answer for the calls without test data; output arguments stay unchanged.
    static eError no() { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    // Locks the mutex itself, so it must be called without holding it.
    eError setFolder(const UPID& upid, std::int32_t target, const std::wstring& folder);

    // Mutable because the const getters lock it too.
    mutable std::mutex m_mutex;
    std::map<UPID, Product> m_products;
    // May hold a target more than once; each refused call removes one entry.
    std::vector<std::int32_t> m_refusedTargets;
    std::vector<FolderSet> m_foldersSet;
    std::vector<std::pair<ZEL::PA::SNPID, std::string>> m_added;
    eError m_addResult = ZEL::PA::ERROR_NO_ERROR;
    bool m_locationCheckFails = false;
    int m_locationChecks = 0;
    // Stays empty; it exists to be returned by reference from getBundlePlayers().
    std::set<UPID> m_noPlayers;
};

// Counts the scans it is asked for.
class CountingScan : public InstalledProductsScan {
public:
    // Never busy and without products, so code that asks sees an idle scan with an empty result.
    bool isRefreshing() const override { return false; }
    InstalledProductsList installedProducts() const override { return {}; }
    // Only counts. No scan runs and no signal is emitted, so code that waits for the end of a scan
    // would not hear of one.
    void refresh() override { ++refreshes; }
    void scanProduct(const UPID& upid) override { scanned.push_back(upid); }
    int refreshes = 0;
    // Keeps order and duplicates, so a product scanned twice shows up as two entries.
    std::vector<UPID> scanned;
};

} // namespace zel::cloud::client::test
