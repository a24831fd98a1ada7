#pragma once

#include "IEasyPAL.h"
#include "ILogIn.h"
#include "PAL.h"

#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cataloguetest {

namespace client = zel::cloud::client;
using zel::commons::DownloadID;
using zel::commons::UPID;
using zel::commons::VersionNumber;
using ZEL::PA::eError;

// Makes a repeatable identifier from a number, so that equal numbers name the same product across
// a test and different ones never collide.
UPID upid(int n);
VersionNumber version(const char* text);

// An engine bridge whose operation starts are recorded; the test ends them with finish().
class FakePAL : public client::PAL {
public:
    // One accepted operation, kept after its end as well.
    struct Start {
        // A scan by number that is not the full scan is recorded as "scan other".
        std::string what; // "infos", "scan all" or "scan <upid>"
        // Not owned: it must still be alive when finish() reaches this start.
        ZEL::PA::ClientBase* listener = nullptr;
    };

    eError setDownloadDir(const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getDownloadDir(std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError setProxySettings(const std::string&, std::int32_t, bool) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getProduct(ZEL::PA::SNPID, ZEL::PA::HProduct&, std::int32_t) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getProduct(const UPID&, ZEL::PA::HProduct&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getMetalinkUrl(const DownloadID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getFileSetInfos(const DownloadID&, std::vector<ZEL::PA::DownloadFileSetInfo>&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    // Both overloads record the same name, so a test cannot tell from the starts which one was
    // called or with which text.
    eError startLoadProductInfos(ZEL::PA::ClientBase* listener, const std::string&) override { return started("infos", listener); }
    eError startLoadProductInfos(ZEL::PA::ClientBase* listener) override { return started("infos", listener); }
    // What should follow the scan is not recorded here, unlike in the overload below, where it
    // decides the name.
    eError startProductScan(ZEL::PA::ClientBase* listener, const UPID& upid, ZEL::PA::eAfterProductScan) override
    {
        return started("scan " + upid.toString(), listener);
    }
    eError startProductScan(ZEL::PA::ClientBase* listener, ZEL::PA::SNPID snpid, ZEL::PA::eAfterProductScan after) override
    {
        // Only number 0 together with AfterScanResourceScan counts as the full scan; either one
        // alone gives "scan other".
        return started(snpid == 0 && after == ZEL::PA::AfterScanResourceScan ? "scan all" : "scan other", listener);
    }
    eError getRelevantProducts(std::int32_t, const VersionNumber&, std::vector<ZEL::PA::HProduct>&, bool) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError checkProductLocation(ZEL::PA::SNPID, const std::string&, std::int32_t&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError checkProductLocation(const UPID&, const std::string&, std::int32_t&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getAvailableDownloads(std::int32_t, const InstalledProducts&, ZEL::PA::HUpdateInfoList&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError getAvailableDownloads(std::int32_t, ZEL::PA::HUpdateInfoList&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError startMetalinkDownload(ZEL::PA::ClientBase*, std::uint32_t&, const std::string&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError updateUpdateDB(const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError addProduct(ZEL::PA::SNPID, const std::string&, ZEL::PA::HProduct&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError addProducts(const std::string&, std::vector<ZEL::PA::HProduct>&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    // Listeners are added and never taken out, so the set tells who has unregistered at some time
    // during the test.
    void unregisterOperationListener(ZEL::PA::ClientBase* listener) override { unregistered.insert(listener); }

    // Ends the oldest running start as the engine would, on the calling thread.
    void finish(eError error = ZEL::PA::ERROR_NO_ERROR);
    // The names of all accepted starts in order, finished ones included.
    QStringList startNames() const;

    // Grows only. With three starts and a finishedCount of 1, two operations are running and the
    // next finish() ends starts[1].
    std::vector<Start> starts;
    // Also the index of the oldest start that is still running.
    std::size_t finishedCount = 0;
    eError refuse = ZEL::PA::ERROR_NO_ERROR; // answered by every start while set
    std::set<ZEL::PA::ClientBase*> unregistered;

private:
    // The common end of the start methods: answers the refusal if one is set, else records the
    // start for finish().
    eError started(const std::string& what, ZEL::PA::ClientBase* listener);
};

// A product as the fake engine knows it.
struct FakeProduct {
    std::string name;
    VersionNumber installed; // null: not installed
    // Handed out as it stands: when empty, the question still succeeds with an empty folder.
    std::string contentDir;
    // By target, the same number that getInstallDir() is asked with.
    std::map<std::int32_t, std::string> installDirs;
    // The answer of checkProductLocation(), whatever path is asked about.
    std::int32_t contentLocationState = 0;
    // The members decide alone: isBundle() and expandBundle() both look at nothing else.
    std::vector<UPID> bundleMembers; // a bundle when not empty
    ZEL::PA::SNPID snpid = 0;
    std::string vendor;
    std::string company;
    std::int32_t type = 0; // the engine's product type; 4: a content library
};

// An available download as the fake engine offers it.
struct FakeUpdate {
    // The handle carries this id and getUpdateInfo() searches by it, so ids should differ: of two
    // equal ones the first added is found.
    DownloadID id;
    UPID upid;
    std::string title;
    VersionNumber version;
    std::uint64_t size = 0;
    // Compared for equality with the kind asked for, so an entry is offered for one kind only.
    std::int32_t kind = 0; // the engine's download kind
};

// The client's product questions answered from tables; thread-safe.
class FakeEasyPAL : public client::IEasyPAL {
public:
    eError expandBundle(const UPID& upid, std::vector<UPID>& list) override;
    eError getProductInfo(const UPID& upid, client::PALProductInfo& info) override;
    // The fake keeps one name for each product, so both name questions have the same answer.
    eError getProductName(const UPID& upid, std::string& name) override { return getDisplayName(upid, name); }
    eError getDisplayName(const UPID& upid, std::string& name) override;
    eError getDisplayName(ZEL::PA::SNPID, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getUPID(ZEL::PA::SNPID, UPID&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError isBundle(const UPID& upid, bool& bundle) override;
    bool isOemProduct(const std::string& vendor, const std::string& company) override
    {
        // The company counts only when there is no vendor: a vendor equal to the name here gives
        // false even if the company differs.
        return !vendor.empty() ? vendor != "Velmora" : company != "Velmora";
    }
    eError isOemProduct(const UPID&, bool&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    // Returns a reference, so the empty set has to be a member that lives as long as the fake.
    const std::set<UPID>& getBundlePlayers(const UPID&) override { return m_noPlayers; }
    eError getProductType(const UPID& upid, std::int32_t& type) override;
    // Questions by number have no table behind them; products are known by their UPID only.
    bool exists(ZEL::PA::SNPID) override { return false; }
    bool exists(const UPID& upid) override;
    eError getInternalName(const UPID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getBinaryName(const UPID&, std::int32_t, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getInstalledVersion(const UPID& upid, std::int32_t target, VersionNumber& version) override;
    eError getCompany(const UPID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getVendor(const UPID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getWebsite(const UPID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError setContentDir(const UPID&, const std::wstring&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError setInstalledDir(const UPID&, std::int32_t, const std::wstring&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getRegistryKey(const UPID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getContentDir(const UPID& upid, std::string& folder) override;
    eError getInstallDir(const UPID& upid, std::int32_t target, std::string& folder) override;
    eError getRelevantProducts(std::vector<UPID>& products) override;
    eError getDownloadDir(std::string& folder) override;
    eError setDownloadDir(const std::string& folder) override;
    eError getMetalinkUrl(const DownloadID& id, std::string& url) override;
    eError getDownloadTargetFile(const DownloadID& id, std::string& name) override;
    eError setProxySettings(const std::string&, std::int32_t, bool) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError parseAndAddDownloadMetadata(const std::string& json) override;
    eError getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, ZEL::PA::HUpdateInfoList& updates) override;
    eError getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates) override;
    eError checkProductLocation(ZEL::PA::SNPID, const std::string&, std::int32_t&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError checkProductLocation(const UPID& upid, const std::string& path, std::int32_t& state) override;
    eError addProduct(ZEL::PA::SNPID, const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getSNPID(const UPID& upid, ZEL::PA::SNPID& snpid) override;
    eError getUpdateInfo(const ZEL::PA::HUpdateInfo& update, client::PALUpdateInfo& info) override;

    // Adds the product or replaces all its data.
    void setProduct(const UPID& upid, const FakeProduct& product);
    // What the engine names as relevant, as the real one does (not every product); unset: all.
    void setRelevant(std::vector<UPID> relevant);
    // Adds an offer without comparing it with earlier ones or asking whether its product was set.
    void addUpdate(const FakeUpdate& update);
    // A download's metalink URL and target file, as the engine's update handle gives them.
    void addDownload(const DownloadID& id, const std::string& metalinkUrl, const std::string& targetFile);
    // For the test: the folder last set, or an empty text, where getDownloadDir() would answer
    // with an error.
    std::string downloadDir() const;
    // Documents the engine refuses.
    void refuseDocument(const std::string& json);
    // Every document handed in, in order of arrival and with repeats.
    std::vector<std::string> documents() const;
    // Refuses each document while set, whether or not refuseDocument() named it.
    bool refuseEverything = false;
    // The installed products handed to the last updates question.
    InstalledProducts lastInstalled() const;

private:
    // Guards the tables below; mutable because the const getters lock it too.
    mutable std::mutex m_mutex;
    std::map<UPID, FakeProduct> m_products;
    // The order of the first setProduct() calls, which the map, sorted by identifier, does not
    // keep.
    std::vector<UPID> m_order;
    // Optional so that "not set" and "set to nothing" stay different answers.
    std::optional<std::vector<UPID>> m_relevant;
    std::vector<FakeUpdate> m_updates;
    // Whole texts: a document is refused only when it is equal to one of these, character for
    // character.
    std::set<std::string> m_refused;
    std::vector<std::string> m_documents;
    InstalledProducts m_lastInstalled;
    std::set<UPID> m_noPlayers;
    // The metalink URL comes first in the pair, the target file second.
    std::map<std::string, std::pair<std::string, std::string>> m_downloads; // by id text
    std::string m_downloadDir;
};

// A sign-in whose state the test sets.
class SettableLogIn : public client::ILogIn {
public:
    // The requests do nothing, so code that signs in or out sees no change until the test calls
    // set().
    void autoLogIn() override {}
    void logIn(const QString&, const QString&) override {}
    void logOut() override {}
    client::LogInModel::AuthenticationState authenticationState() const override { return m_state; }
    QString error() const override { return {}; }
    // The state is assigned before the signal goes out, so a slot that asks authenticationState()
    // gets the new one. The signal is sent even when the state stays the same.
    void set(client::LogInModel::AuthenticationState state) { emit authenticationStateChanged(m_state = state); }

private:
    client::LogInModel::AuthenticationState m_state = client::LogInModel::notAuthenticated;
};

} // namespace cataloguetest
