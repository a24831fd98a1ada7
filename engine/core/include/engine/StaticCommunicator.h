#pragma once

#include "engine/EngineApi.h"
#include "engine/OperationManager.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZEL::UIA {
class Picture;
}
namespace ZEL::PX3 {
struct ResourceTypeDescriptor;
}

namespace ZEL::PA {

// The listener registries and the event queue of the engine API. Events are queued by the engine's
// threads (one copy each) and handed out by pumpNotifications on the bridge's notification thread;
// no lock is held while a listener runs.
class CommunicationLayer : public ClientBase {
public:
    CommunicationLayer() = default;
    ~CommunicationLayer() override = default;
    CommunicationLayer(const CommunicationLayer&) = delete;
    CommunicationLayer& operator=(const CommunicationLayer&) = delete;

    // Forwards to every broadcast listener (the API adds none, so broadcasts end here).
    void onNotification(std::uint32_t kind, const NotificationData& data) override;
    // Queues a copy of the event.
    void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) override;
    virtual eError open() { return ERROR_NO_ERROR; } // 3
    virtual eError close() { return ERROR_NO_ERROR; } // 4

    // One delivery pass: takes the whole queue when it is free (else returns at once) and calls each
    // event's registered listener; MessageFinished ends the registration; unregistered events are
    // dropped.
    void pumpNotifications();
    // Runs `start` (which gives the operation id) and, when it answers 0, registers the listener
    // for that id unless one is registered already. Without waiting the registry stays locked from
    // the start until the registration, so no event of the operation is dropped; a waiting start
    // returns its result and registers nothing (its events are gone by then).
    eError registerOperationListener(ClientBase* listener, std::uint32_t& operationId, bool wait,
        const std::function<eError(std::uint32_t&)>& start);
    bool hasListener(std::uint32_t operationId) const;
    // Drops the listener's registrations and, off the pump thread, waits until a call into it
    // has returned.
    void unregisterListener(ClientBase* listener);

protected:
    struct Event {
        tOperationStatus status;
        eError error = ERROR_NO_ERROR;
        std::shared_ptr<OperationData> data;
    };

    std::set<ClientBase*> broadcastListeners;
    std::map<std::uint32_t, ClientBase*> operationListeners;
    std::vector<Event> eventQueue;
    std::mutex eventQueueMutex;
    mutable std::mutex listenerMutex;

private:
    // Under listenerMutex: listeners gone since they registered, the thread that pumps.
    std::set<ClientBase*> m_unregistered;
    std::thread::id m_pumpThread;
    // The listener the pump is calling, and who waits for that call to end.
    std::atomic<ClientBase*> m_calling{nullptr};
    std::atomic<int> m_waiters{0};
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
};

// The engine's public API: each slot forwards to one engine operation once connected (else 4,
// ERROR_NOT_CONNECTED). Slots whose engine operation does not exist yet answer 2
// (ERROR_NOT_IMPLEMENTED) when connected.
class StaticCommunicator : public CommunicationLayer, public ZEL::PX3::EngineClient {
public:
    StaticCommunicator() = default;
    ~StaticCommunicator() override;

    eError open() override;
    eError close() override;

    // Translates a message of the newer operation family into an event and queues it.
    void onOperation2Message(const ZEL::PX3::tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<MessageData>& data) override;

    bool isOpen() const { return m_isOpen; }
    bool isConnected() const { return m_isConnected; }

    // Each communicator's number, never given twice in a process; with it a handle tells its own
    // communicator from a later one made at the same address.
    std::uint64_t serial() const { return m_serial; }
    // Whether the communicator of that number still exists (its destruction has not begun).
    static bool exists(const StaticCommunicator* communicator, std::uint64_t serial);

    // The slots from 5 on, in their order.
    virtual eError connect(); // 5
    virtual eError disconnect(); // 6
    virtual eError checkEngineVersion(const zel::commons::VersionNumber& wanted); // 7
    virtual std::int32_t getEngineState(); // 8
    virtual eError getProxySettings(std::string& host, std::int32_t& port); // 9
    virtual eError setProxySettings(const std::string& host, std::int32_t port, bool persist); // 10
    virtual eError getDownloadDir(std::string& folder); // 11
    virtual eError setDownloadDir(const std::string& folder); // 12
    virtual eError getNumInstalledProducts(std::uint64_t& count, bool getSuperseded); // 13
    virtual eError getProduct(SNPID snpid, HProduct& product, std::int32_t which); // 14
    virtual eError getProduct(SNPID snpid, HProduct& product, bool installed); // 15
    virtual eError getProduct(const zel::commons::UPID& upid, HProduct& product); // 16
    virtual eError getInstalledAuthApps(std::int32_t appId, const zel::commons::VersionNumber& minVersion, std::vector<HProduct>& products); // 17
    virtual eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version, std::vector<HProduct>& products, bool getSuperseded); // 18
    virtual eError checkProductLocation(SNPID snpid, const std::string& path, std::int32_t& result); // 19
    virtual eError checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& result); // 20
    virtual eError addProducts(const std::string& path, std::vector<HProduct>& products); // 21
    virtual eError addProduct(SNPID snpid, const std::string& path, HProduct& product); // 22
    virtual eError createProduct(SNPID snpid, HProduct& product); // 23
    virtual eError notImplemented(); // 24
    virtual eError getAuthAppFileExt(std::int32_t authApp, std::int32_t kind, std::string& extension); // 25
    virtual eError productGetProductName(const zel::commons::UPID& upid, std::string& name); // 26
    virtual eError productGetFlavourName(const zel::commons::UPID& upid, SNPID flavour, std::string& name); // 27
    virtual eError productGetDisplayName(const zel::commons::UPID& upid, std::string& name); // 28
    virtual eError productGetInternalName(const zel::commons::UPID& upid, std::string& name); // 29
    virtual eError productGetFamilyName(const zel::commons::UPID& upid, std::string& name); // 30
    virtual eError productGetType(const zel::commons::UPID& upid, std::int32_t& type); // 31
    virtual eError productGetPoweredBy(const zel::commons::UPID& upid, std::int32_t& family); // 32
    virtual eError productGetSNPID(const zel::commons::UPID& upid, SNPID& snpid); // 33
    virtual eError reserved34(); // 34
    virtual eError reserved35(); // 35
    virtual eError productGetProductValue(const zel::commons::UPID& upid, std::int32_t& value); // 36
    virtual eError reserved37(); // 37
    virtual eError productGetRegistryKey(const zel::commons::UPID& upid, std::string& key); // 38
    virtual eError productGetPluginID(const zel::commons::UPID& upid, std::int32_t& pluginId, std::int32_t format); // 39
    virtual eError productIsBundle(const zel::commons::UPID& upid, bool& bundle); // 40
    virtual eError productIsCompatible(const zel::commons::UPID& upid, std::int32_t target, bool& compatible); // 41
    virtual eError productHasNativeContent(const zel::commons::UPID& upid, std::int32_t authAppId, const zel::commons::VersionNumber& version, bool& native); // 42
    virtual eError productHasNativeContentForVersionsFrom(const zel::commons::UPID& upid, std::int32_t authAppId, const zel::commons::VersionNumber& version, bool& native); // 43
    virtual eError productNotImplemented(const zel::commons::UPID& upid); // 44
    virtual eError productGetCompany(const zel::commons::UPID& upid, std::string& company); // 45
    virtual eError productGetVendor(const zel::commons::UPID& upid, std::string& vendor); // 46
    virtual eError productGetWebsite(const zel::commons::UPID& upid, std::string& website); // 47
    virtual eError productGetShopLink(const zel::commons::UPID& upid, std::string& link); // 48
    virtual eError productGetBinaryName(const zel::commons::UPID& upid, std::int32_t target, std::string& name); // 49
    virtual eError productIsZPLEnabled(const zel::commons::UPID& upid, bool& enabled); // 50
    virtual eError productIsFactoryLibrary(const zel::commons::UPID& upid, bool& factoryLibrary); // 51
    virtual eError productGetParentUPID(const zel::commons::UPID& upid, zel::commons::UPID& parent); // 52
    virtual eError productGetInstallName(const zel::commons::UPID& upid, std::string& name); // 53
    virtual eError productGetFlavourValue(const zel::commons::UPID& upid, std::int32_t& value); // 54
    virtual eError productIsUpgradeable(const zel::commons::UPID& upid, bool& upgradeable); // 55
    virtual eError productGetInstallDir(const zel::commons::UPID& upid, std::int32_t target, std::string& folder); // 56
    virtual eError productSetInstallDir(const zel::commons::UPID& upid, std::int32_t target, const std::string& folder); // 57
    virtual eError productGetContentDir(const zel::commons::UPID& upid, std::string& folder); // 58
    virtual eError productGetContentDirSecondForm(const zel::commons::UPID& upid, std::string& folder); // 59
    virtual eError productSetContentDir(const zel::commons::UPID& upid, const std::string& folder); // 60
    virtual eError productGetInstalledVersion(const zel::commons::UPID& upid, std::int32_t target, zel::commons::VersionNumber& version); // 61
    virtual eError reserved62(); // 62
    virtual eError productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key, std::int32_t& value); // 63
    virtual eError productGetProductSpecificValue(const zel::commons::UPID& upid, const std::string& key, std::string& value); // 64
    virtual eError productGetProductSpecificKeyAndStringValue(const zel::commons::UPID& upid, std::int32_t index, std::string& key, std::string& value); // 65
    virtual eError productGetProductSpecificKeyAndIntValue(const zel::commons::UPID& upid, std::int32_t index, std::string& key, std::int32_t& value); // 66
    virtual eError productGetNumProductSpecificValue(const zel::commons::UPID& upid, std::int32_t& count); // 67
    virtual eError productGetInstalledAuthApps(const zel::commons::UPID& upid, std::vector<HProduct>& products); // 68
    virtual eError productGetImage(const zel::commons::UPID& upid, std::int32_t kind, ZEL::UIA::Picture& picture); // 69
    virtual eError reserved70(); // 70
    virtual eError reserved71(); // 71
    virtual eError reserved72(); // 72
    virtual eError productIsInstalledAsBundleMember(const zel::commons::UPID& upid, bool& member); // 73
    virtual eError productIsPartOfBundle(const zel::commons::UPID& upid, SNPID bundle, bool& part); // 74
    virtual eError productGetBundleParentID(const zel::commons::UPID& upid, std::int32_t& parent); // 75
    virtual eError reserved76(); // 76
    virtual eError productGetBundleMembers(const zel::commons::UPID& upid, std::vector<HProduct>& members); // 77
    virtual eError productGetPartsOfBundle(const zel::commons::UPID& upid, std::vector<HProduct>& parts); // 78
    virtual eError productGetBundleMemberFlavourName(const zel::commons::UPID& bundle, const zel::commons::UPID& member, std::string& name); // 79
    virtual eError updateUpdateDB(const std::string& responseJson); // 80
    virtual eError getAvailableDownloads(std::int32_t type, const std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>>& products, HUpdateInfoList& updates); // 81
    virtual eError getAvailableDownloads(std::int32_t type, HUpdateInfoList& updates); // 82
    virtual eError updateGetTitle(const zel::commons::DownloadID& downloadId, std::string& title); // 83
    virtual eError updateGetType(const zel::commons::DownloadID& downloadId, eDownloadType& type); // 84
    virtual eError updateGetProducts(const zel::commons::DownloadID& downloadId, std::vector<HProduct>& products); // 85
    virtual eError updateGetVersion(const zel::commons::DownloadID& downloadId, zel::commons::VersionNumber& version); // 86
    virtual eError updateGetDate(const zel::commons::DownloadID& downloadId, std::string& date); // 87
    virtual eError updateGetSize(const zel::commons::DownloadID& downloadId, std::uint64_t& size); // 88
    virtual eError updateGetInfo(const zel::commons::DownloadID& downloadId, std::string& info); // 89
    virtual eError updateGetIcon(const zel::commons::DownloadID& downloadId, ZEL::UIA::Picture& icon); // 90
    virtual eError updateGetFiles(const zel::commons::DownloadID& downloadId, std::vector<std::string>& files); // 91
    virtual eError updateGetUPID(const zel::commons::DownloadID& downloadId, zel::commons::UPID& upid); // 92
    virtual eError updateGetMetalinkUrl(const zel::commons::DownloadID& downloadId, std::string& url); // 93
    virtual eError updateGetFileSetInfos(const zel::commons::DownloadID& downloadId, std::vector<DownloadFileSetInfo>& fileSets); // 94
    virtual eError reserved95(); // 95
    virtual eError reserved96(); // 96
    virtual eError reserved97(); // 97
    virtual eError reserved98(); // 98
    virtual eError abortOperation(std::uint32_t operationType, bool wait); // 99
    virtual eError lookupResource(const std::string& resourceType, const std::string& name, const std::string& version, std::string& result, bool flag); // 100
    virtual eError addResourceTypeFromDescriptor(const ZEL::PX3::ResourceTypeDescriptor& descriptor); // 101
    virtual eError getProductCategories(const std::string& product, std::int32_t deviceType, std::vector<std::string>& categories); // 102
    virtual eError getDeviceTypeCategories(std::int32_t deviceType, std::vector<std::string>& categories); // 103
    virtual eError getDeviceTypeProducts(std::int32_t deviceType, std::vector<std::string>& products, bool withVendor); // 104
    virtual eError getCategoryProducts(const std::string& category, std::int32_t deviceType, std::vector<std::string>& products, bool withVendor); // 105
    virtual eError startCompleteScan(std::uint32_t& operationId, bool wait); // 106
    virtual eError startLoadProductInfos(std::uint32_t& operationId, const std::string& path, bool wait); // 107
    virtual eError startLoadProductInfos(std::uint32_t& operationId, bool wait); // 108
    virtual eError startProductScan(std::uint32_t& operationId, SNPID snpid, eAfterProductScan afterScan, bool wait); // 109
    virtual eError startProductScan(std::uint32_t& operationId, const zel::commons::UPID& upid, eAfterProductScan afterScan, bool wait); // 110
    virtual eError startMetalinkDownload(std::uint32_t& operationId, const std::string& metalink, bool wait); // 111
    virtual void noOperation(); // 112

private:
    eError notWired() const { return m_isConnected ? ERROR_NOT_IMPLEMENTED : ERROR_NOT_CONNECTED; }
    // Handles owned by this communicator, appended in order.
    void appendHandles(const std::vector<zel::commons::UPID>& upids, std::vector<HProduct>& handles);

    static std::uint64_t enterLiving(const StaticCommunicator* communicator);
    static void leaveLiving(const StaticCommunicator* communicator);

    const std::uint64_t m_serial = enterLiving(this);
    bool m_isOpen = false;
    bool m_isConnected = false;
};

// Copies the pixels and the transparency of one picture into another (the caller's, which the
// engine's pictures never are); false when the pixels cannot be had.
bool copyPicture(const ZEL::UIA::Picture& from, ZEL::UIA::Picture& to);

// The engine version the API expects: 0.11.16 (1100016).
constexpr std::int32_t wantedEngineVersion = 1100016;

// Process-wide entry points over the one communicator.
// Creates (once), opens and connects the communicator and checks the engine version: 0, the failing
// open or connect result, or 9. A second call after success answers 0 at once.
eError initializeCommunicator();
// Closes and deletes the communicator after a successful start; 0.
eError deinitializeCommunicator();
bool communicatorInitialized();
// The communicator (null before the first initializeCommunicator).
StaticCommunicator* communicator();
// One delivery pass of the communicator's queue; the communicator must exist.
void pumpNotifications();
// Forgets every registration of the listener (see CommunicationLayer::unregisterListener); nothing
// for the communicator itself or when there is none.
void unregisterOperationListener(ClientBase* listener);

// Operation starts that register their listener; 3 while not initialised.
eError startLoadProductInfos(ClientBase* listener, const std::string& path, bool wait);
eError startLoadProductInfos(ClientBase* listener, bool wait);
eError startProductScan(ClientBase* listener, const zel::commons::UPID& upid, eAfterProductScan afterScan, bool wait);
eError startProductScan(ClientBase* listener, SNPID snpid, eAfterProductScan afterScan, bool wait);
eError startMetalinkDownload(ClientBase* listener, std::uint32_t& operationId, const std::string& metalink, bool wait);
eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
    std::vector<HProduct>& products, bool getSuperseded);

} // namespace ZEL::PA
