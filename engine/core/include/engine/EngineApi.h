#pragma once

#include "engine/DownloadType.h"
#include "engine/EngineError.h"
#include "engine/NotificationData.h"
#include "engine/SNPID.h"

#include <commons/DownloadID.h>
#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine API's value types.
namespace ZEL::PA {

class StaticCommunicator;

// 0 MessageOther, 1 MessageProgress, 2 MessagePaused, 3 MessageFinished (the last event of an
// operation; its error is the operation's result).
enum eOperationMessage : std::uint32_t {
    MessageOther = 0,
    MessageProgress = 1,
    MessagePaused = 2,
    MessageFinished = 3
};

// 1 product-information load, 2 product scan, 3 complete scan; 4 to 8 the newer operations (the
// metalink download arrives as 8, the product resource scan as 7).
enum eOperationType : std::uint32_t {
    OperationNone = 0,
    OperationLoadProductInfos = 1,
    OperationProductScan = 2,
    OperationCompleteScan = 3,
    OperationNewKind1 = 4,
    OperationNewKind2 = 5,
    OperationNewKind3 = 6,
    OperationResourceScan = 7,
    OperationMetalinkDownload = 8,
};

// What the engine does when a product scan ends.
enum eAfterProductScan : std::int32_t {
    AfterScanNothing = 0,
    AfterScanResourceScan = 1
};

struct tOperationStatus {
    std::uint32_t operationId = 0;
    std::uint32_t operationType = 0; // eOperationType
    std::uint32_t message = 0; // eOperationMessage
};

// The listener of engine notifications. Operation events arrive on the bridge's notification
// thread with no lock held.
class ClientBase {
public:
    // Drops the listener's registrations first, so that it is never called once destroyed.
    virtual ~ClientBase();
    // Broadcasts to all listeners; nothing by default.
    virtual void onNotification(std::uint32_t kind, const NotificationData& data);
    virtual void onOperationEvent(const tOperationStatus& status, eError error, const OperationData& data) = 0;
};

// A product as the API hands it out: the communicator that made it and the product's UPID. Every
// method calls its owner's slot of the same name and answers 14 (ERROR_INVALID_HNDL) without one.
struct HProduct {
    StaticCommunicator* owner = nullptr;
    zel::commons::UPID upid;

    void clear() { *this = HProduct(); }

    eError productGetProductName(std::string& name) const;
    eError productGetFlavourName(SNPID flavour, std::string& name) const;
    eError productGetDisplayName(std::string& name) const;
    eError productGetInternalName(std::string& name) const;
    eError productGetType(std::int32_t& type) const;
    eError productGetPoweredBy(std::int32_t& family) const;
    eError productGetSNPID(SNPID& snpid) const;
    eError productGetRegistryKey(std::string& key) const;
    eError productIsBundle(bool& bundle) const;
    eError productGetCompany(std::string& company) const;
    eError productGetVendor(std::string& vendor) const;
    eError productGetWebsite(std::string& website) const;
    eError productGetBinaryName(std::int32_t target, std::string& name) const;
    eError productGetInstallDir(std::int32_t target, std::string& folder) const;
    eError productGetContentDir(std::string& folder) const;
    eError productGetInstalledVersion(std::int32_t target, zel::commons::VersionNumber& version) const;
    eError productGetBundleMembers(std::vector<HProduct>& members) const;
    // The folder as a wide text, handed on as UTF-8.
    eError productSetInstallDir(std::int32_t target, const std::wstring& folder) const;
    eError productSetContentDir(const std::wstring& folder) const;
};

// One file set of an available update (filled by the update database).
struct DownloadFileSetInfo;

namespace detail {
class HUpdateInfoImpl;
}

// One available update as the API hands it out: copies share one object, deleted with the last
// copy. Every getter but getId asks the engine again through the communicator that made the
// handle; an empty handle, a null id or a communicator that is gone answer 14
// (ERROR_INVALID_HNDL). A handle must not run the same getter from two threads at once.
class HUpdateInfo {
public:
    HUpdateInfo() = default;
    explicit HUpdateInfo(std::shared_ptr<detail::HUpdateInfoImpl> impl)
        : m_impl(std::move(impl)) {}

    // A new handle of the communicator's update.
    static HUpdateInfo make(StaticCommunicator* communicator, const zel::commons::DownloadID& id);

    eError getId(zel::commons::DownloadID& id) const;
    eError getTitle(std::string& title) const;
    eError getDate(std::string& date) const;
    eError getInfo(std::string& info) const;
    // Each target file once, in the update's order.
    eError getFiles(std::vector<std::string>& files) const;
    eError getUPID(zel::commons::UPID& upid) const;
    eError getVersion(zel::commons::VersionNumber& version) const;
    eError getFileSetInfos(std::vector<DownloadFileSetInfo>& fileSets) const;

    explicit operator bool() const { return m_impl != nullptr; }
    const std::shared_ptr<detail::HUpdateInfoImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<detail::HUpdateInfoImpl> m_impl;
};
using HUpdateInfoList = std::vector<HUpdateInfo>;

} // namespace ZEL::PA
