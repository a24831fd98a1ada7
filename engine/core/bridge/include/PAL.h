#pragma once

#include <engine/EngineApi.h>

#include <commons/DownloadID.h>
#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zel::cloud::client {

using ZEL::PA::eError;

// The client's way into the product engine: each operation is one request to the engine API, with
// its arguments, results and error codes unchanged. The start operations register their listener,
// which then receives the operation's events on the notification thread.
class PAL {
public:
    using InstalledProducts = std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>>;

    virtual ~PAL() = default;

    virtual eError setDownloadDir(const std::string& folder) = 0;
    virtual eError getDownloadDir(std::string& folder) = 0;
    virtual eError setProxySettings(const std::string& host, std::int32_t port, bool persist) = 0;
    // Lookup kind 0 installed, 1 detected, 2 any known product.
    virtual eError getProduct(ZEL::PA::SNPID snpid, ZEL::PA::HProduct& product, std::int32_t kind) = 0;
    virtual eError getProduct(const zel::commons::UPID& upid, ZEL::PA::HProduct& product) = 0;
    virtual eError getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url) = 0;
    virtual eError getFileSetInfos(const zel::commons::DownloadID& download, std::vector<ZEL::PA::DownloadFileSetInfo>& fileSets) = 0;
    virtual eError startLoadProductInfos(ZEL::PA::ClientBase* listener, const std::string& path) = 0;
    virtual eError startLoadProductInfos(ZEL::PA::ClientBase* listener) = 0;
    virtual eError startProductScan(ZEL::PA::ClientBase* listener, const zel::commons::UPID& upid,
        ZEL::PA::eAfterProductScan afterScan) = 0;
    virtual eError startProductScan(ZEL::PA::ClientBase* listener, ZEL::PA::SNPID snpid,
        ZEL::PA::eAfterProductScan afterScan) = 0;
    virtual eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
        std::vector<ZEL::PA::HProduct>& products, bool getSuperseded) = 0;
    virtual eError checkProductLocation(ZEL::PA::SNPID snpid, const std::string& path, std::int32_t& state) = 0;
    virtual eError checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& state) = 0;
    virtual eError getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed,
        ZEL::PA::HUpdateInfoList& updates) = 0;
    virtual eError getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates) = 0;
    virtual eError startMetalinkDownload(ZEL::PA::ClientBase* listener, std::uint32_t& operationId,
        const std::string& metalink) = 0;
    virtual eError updateUpdateDB(const std::string& json) = 0;
    virtual eError addProduct(ZEL::PA::SNPID snpid, const std::string& path, ZEL::PA::HProduct& product) = 0;
    virtual eError addProducts(const std::string& path, std::vector<ZEL::PA::HProduct>& products) = 0;

    // Forgets the listener's registrations; a listener calls it first in its destructor.
    virtual void unregisterOperationListener(ZEL::PA::ClientBase* listener) = 0;
};

// The name of an engine error code; "INVALID ERROR TYPE" for reserved and unknown numbers.
std::string errorName(std::int32_t code);

} // namespace zel::cloud::client
