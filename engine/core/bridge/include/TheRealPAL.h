#pragma once

#include "PAL.h"

#include <atomic>
#include <thread>

namespace zel::cloud::client {

// The bridge to the process's engine API: answers 3 (ERROR_NOT_INITIALIZED) while the API is not
// ready, else forwards. Owns the notification pump, a thread that every 80 ms hands the queued
// engine events to their listeners.
class TheRealPAL : public PAL {
public:
    TheRealPAL();
    // Stops the pump within one period and one pass.
    ~TheRealPAL() override;
    TheRealPAL(const TheRealPAL&) = delete;
    TheRealPAL& operator=(const TheRealPAL&) = delete;

    eError setDownloadDir(const std::string& folder) override;
    eError getDownloadDir(std::string& folder) override;
    eError setProxySettings(const std::string& host, std::int32_t port, bool persist) override;
    eError getProduct(ZEL::PA::SNPID snpid, ZEL::PA::HProduct& product, std::int32_t kind) override;
    eError getProduct(const zel::commons::UPID& upid, ZEL::PA::HProduct& product) override;
    eError getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url) override;
    eError getFileSetInfos(const zel::commons::DownloadID& download, std::vector<ZEL::PA::DownloadFileSetInfo>& fileSets) override;
    eError startLoadProductInfos(ZEL::PA::ClientBase* listener, const std::string& path) override;
    eError startLoadProductInfos(ZEL::PA::ClientBase* listener) override;
    eError startProductScan(ZEL::PA::ClientBase* listener, const zel::commons::UPID& upid,
        ZEL::PA::eAfterProductScan afterScan) override;
    eError startProductScan(ZEL::PA::ClientBase* listener, ZEL::PA::SNPID snpid,
        ZEL::PA::eAfterProductScan afterScan) override;
    eError getRelevantProducts(std::int32_t authAppId, const zel::commons::VersionNumber& version,
        std::vector<ZEL::PA::HProduct>& products, bool getSuperseded) override;
    eError checkProductLocation(ZEL::PA::SNPID snpid, const std::string& path, std::int32_t& state) override;
    eError checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& state) override;
    eError getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed,
        ZEL::PA::HUpdateInfoList& updates) override;
    eError getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates) override;
    eError startMetalinkDownload(ZEL::PA::ClientBase* listener, std::uint32_t& operationId,
        const std::string& metalink) override;
    eError updateUpdateDB(const std::string& json) override;
    eError addProduct(ZEL::PA::SNPID snpid, const std::string& path, ZEL::PA::HProduct& product) override;
    eError addProducts(const std::string& path, std::vector<ZEL::PA::HProduct>& products) override;
    void unregisterOperationListener(ZEL::PA::ClientBase* listener) override;

private:
    void pump();

    // Declared before the thread, so that it is set before the thread first reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_pump;
};

} // namespace zel::cloud::client
