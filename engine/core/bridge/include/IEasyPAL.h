#pragma once

#include "PALProductInfo.h"
#include "PALUpdateInfo.h"

#include <engine/EngineApi.h>

#include <commons/DownloadID.h>
#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zel::cloud::client {

using ZEL::PA::eError;

// The client's product questions to the engine. Each operation answers the engine's error code
// (0 on success; outputs are written only then) and logs every failed request itself.
class IEasyPAL {
public:
    using InstalledProducts = std::vector<std::pair<zel::commons::UPID, zel::commons::VersionNumber>>;

    virtual ~IEasyPAL() = default;

    // Adds the product, or the members of the bundle without its players, each once.
    virtual eError expandBundle(const zel::commons::UPID& upid, std::vector<zel::commons::UPID>& list) = 0;
    virtual eError getProductInfo(const zel::commons::UPID& upid, PALProductInfo& info) = 0;
    virtual eError getProductName(const zel::commons::UPID& upid, std::string& name) = 0;
    virtual eError getDisplayName(const zel::commons::UPID& upid, std::string& name) = 0;
    virtual eError getDisplayName(ZEL::PA::SNPID snpid, std::string& name) = 0;
    virtual eError getUPID(ZEL::PA::SNPID snpid, zel::commons::UPID& upid) = 0;
    virtual eError isBundle(const zel::commons::UPID& upid, bool& bundle) = 0;
    // True for another maker's product: the vendor (or, without one, the company) is not the maker.
    virtual bool isOemProduct(const std::string& vendor, const std::string& company) = 0;
    virtual eError isOemProduct(const zel::commons::UPID& upid, bool& result) = 0;
    // The players a bundle contains; the same empty set for any other product.
    virtual const std::set<zel::commons::UPID>& getBundlePlayers(const zel::commons::UPID& upid) = 0;
    virtual eError getProductType(const zel::commons::UPID& upid, std::int32_t& type) = 0;
    virtual bool exists(ZEL::PA::SNPID snpid) = 0;
    virtual bool exists(const zel::commons::UPID& upid) = 0;
    virtual eError getInternalName(const zel::commons::UPID& upid, std::string& name) = 0;
    virtual eError getBinaryName(const zel::commons::UPID& upid, std::int32_t target, std::string& name) = 0;
    virtual eError getInstalledVersion(const zel::commons::UPID& upid, std::int32_t target, zel::commons::VersionNumber& version) = 0;
    virtual eError getCompany(const zel::commons::UPID& upid, std::string& company) = 0;
    virtual eError getVendor(const zel::commons::UPID& upid, std::string& vendor) = 0;
    virtual eError getWebsite(const zel::commons::UPID& upid, std::string& website) = 0;
    virtual eError setContentDir(const zel::commons::UPID& upid, const std::wstring& folder) = 0;
    virtual eError setInstalledDir(const zel::commons::UPID& upid, std::int32_t target, const std::wstring& folder) = 0;
    virtual eError getRegistryKey(const zel::commons::UPID& upid, std::string& key) = 0;
    virtual eError getContentDir(const zel::commons::UPID& upid, std::string& folder) = 0;
    virtual eError getInstallDir(const zel::commons::UPID& upid, std::int32_t target, std::string& folder) = 0;
    // Appends (without clearing or removing duplicates) the products relevant to the player.
    virtual eError getRelevantProducts(std::vector<zel::commons::UPID>& products) = 0;
    virtual eError getDownloadDir(std::string& folder) = 0;
    virtual eError setDownloadDir(const std::string& folder) = 0;
    virtual eError getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url) = 0;
    // The target file of the download's first file set: the name its installer gets.
    virtual eError getDownloadTargetFile(const zel::commons::DownloadID& download, std::string& name) = 0;
    virtual eError setProxySettings(const std::string& host, std::int32_t port, bool persist) = 0;
    virtual eError parseAndAddDownloadMetadata(const std::string& json) = 0;
    virtual eError getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, ZEL::PA::HUpdateInfoList& updates) = 0;
    virtual eError getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates) = 0;
    virtual eError checkProductLocation(ZEL::PA::SNPID snpid, const std::string& path, std::int32_t& state) = 0;
    virtual eError checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& state) = 0;
    virtual eError addProduct(ZEL::PA::SNPID snpid, const std::string& path) = 0;
    virtual eError getSNPID(const zel::commons::UPID& upid, ZEL::PA::SNPID& snpid) = 0;
    // What the catalogue shows of one available download: title, product, version and size.
    virtual eError getUpdateInfo(const ZEL::PA::HUpdateInfo& update, PALUpdateInfo& info) = 0;
};

} // namespace zel::cloud::client
