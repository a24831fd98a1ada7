#pragma once

#include "IEasyPAL.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace downloadtest {

using ZEL::PA::eError;

// The engine's download questions answered from a table: per download its metalink path and
// target file, and the download folder. Everything else is refused; thread-safe.
class DownloadEasyPAL : public zel::cloud::client::IEasyPAL {
public:
    using DownloadID = zel::commons::DownloadID;
    using UPID = zel::commons::UPID;
    using VersionNumber = zel::commons::VersionNumber;
    static constexpr eError refused = ZEL::PA::ERROR_NOT_IMPLEMENTED;

    void addDownload(const DownloadID& id, const std::string& metalinkUrl, const std::string& targetFile)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downloads[id.toString()] = {metalinkUrl, targetFile};
    }
    std::string downloadDir() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_downloadDir;
    }

    eError getDownloadDir(std::string& folder) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        folder = m_downloadDir;
        return m_downloadDir.empty() ? refused : ZEL::PA::ERROR_NO_ERROR;
    }
    eError setDownloadDir(const std::string& folder) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downloadDir = folder;
        return ZEL::PA::ERROR_NO_ERROR;
    }
    eError getMetalinkUrl(const DownloadID& id, std::string& url) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_downloads.find(id.toString());
        if (found == m_downloads.end())
            return refused;
        url = found->second.first;
        return ZEL::PA::ERROR_NO_ERROR;
    }
    eError getDownloadTargetFile(const DownloadID& id, std::string& name) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_downloads.find(id.toString());
        if (found == m_downloads.end())
            return refused;
        name = found->second.second;
        return ZEL::PA::ERROR_NO_ERROR;
    }

    eError expandBundle(const UPID&, std::vector<UPID>&) override { return refused; }
    eError getProductInfo(const UPID&, zel::cloud::client::PALProductInfo&) override { return refused; }
    eError getProductName(const UPID&, std::string&) override { return refused; }
    eError getDisplayName(const UPID&, std::string&) override { return refused; }
    eError getDisplayName(ZEL::PA::SNPID, std::string&) override { return refused; }
    eError getUPID(ZEL::PA::SNPID, UPID&) override { return refused; }
    eError isBundle(const UPID&, bool&) override { return refused; }
    bool isOemProduct(const std::string&, const std::string&) override { return false; }
    eError isOemProduct(const UPID&, bool&) override { return refused; }
    const std::set<UPID>& getBundlePlayers(const UPID&) override { return m_none; }
    eError getProductType(const UPID&, std::int32_t&) override { return refused; }
    bool exists(ZEL::PA::SNPID) override { return false; }
    bool exists(const UPID&) override { return false; }
    eError getInternalName(const UPID&, std::string&) override { return refused; }
    eError getBinaryName(const UPID&, std::int32_t, std::string&) override { return refused; }
    eError getInstalledVersion(const UPID&, std::int32_t, VersionNumber&) override { return refused; }
    eError getCompany(const UPID&, std::string&) override { return refused; }
    eError getVendor(const UPID&, std::string&) override { return refused; }
    eError getWebsite(const UPID&, std::string&) override { return refused; }
    eError setContentDir(const UPID&, const std::wstring&) override { return refused; }
    eError setInstalledDir(const UPID&, std::int32_t, const std::wstring&) override { return refused; }
    eError getRegistryKey(const UPID&, std::string&) override { return refused; }
    eError getContentDir(const UPID&, std::string&) override { return refused; }
    eError getInstallDir(const UPID&, std::int32_t, std::string&) override { return refused; }
    eError getRelevantProducts(std::vector<UPID>&) override { return refused; }
    eError setProxySettings(const std::string&, std::int32_t, bool) override { return refused; }
    eError parseAndAddDownloadMetadata(const std::string&) override { return refused; }
    eError getAvailableDownloads(std::int32_t, const InstalledProducts&, ZEL::PA::HUpdateInfoList&) override { return refused; }
    eError getAvailableDownloads(std::int32_t, ZEL::PA::HUpdateInfoList&) override { return refused; }
    eError checkProductLocation(ZEL::PA::SNPID, const std::string&, std::int32_t&) override { return refused; }
    eError checkProductLocation(const UPID&, const std::string&, std::int32_t&) override { return refused; }
    eError addProduct(ZEL::PA::SNPID, const std::string&) override { return refused; }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_downloads;
    std::string m_downloadDir;
    std::set<UPID> m_none;
};

} // namespace downloadtest
