#pragma once

// gtest and the service client first: cpprest's U() macro would break gtest's templates.
#include <gtest/gtest.h>

#include "PAL.h"

#include <engine/NotificationData.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace facadetest {

using zel::cloud::client::eError;

// An engine bridge for the self-update download: its metalink download fetches the document's
// URL over HTTP on a thread of its own, writes the file into its download folder and reports
// progress (phase 1, then phase 2 with bytes, a repeated value among them, then phase 3) and the
// end on that thread, as the engine's pump does. Every other operation answers 2.
class TestPal : public zel::cloud::client::PAL {
public:
    ~TestPal() override;

    // The folder getDownloadDir reports (platform text) and where the file goes (host folder).
    std::string downloadDir;
    std::string hostDownloadDir;
    // The answer of startMetalinkDownload and the engine code of the end.
    eError startAnswer = ZEL::PA::ERROR_NO_ERROR;
    eError endCode = ZEL::PA::ERROR_NO_ERROR;

    int starts() const { return m_starts.load(); }
    std::string lastMetalink() const;
    bool unregistered(ZEL::PA::ClientBase* listener) const;
    // Waits until the download thread has reported its end.
    void waitForEnd();

    eError setDownloadDir(const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getDownloadDir(std::string& folder) override;
    eError setProxySettings(const std::string&, std::int32_t, bool) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getProduct(ZEL::PA::SNPID, ZEL::PA::HProduct&, std::int32_t) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getProduct(const zel::commons::UPID&, ZEL::PA::HProduct&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getMetalinkUrl(const zel::commons::DownloadID&, std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError getFileSetInfos(const zel::commons::DownloadID&, std::vector<ZEL::PA::DownloadFileSetInfo>&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError startLoadProductInfos(ZEL::PA::ClientBase*, const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError startLoadProductInfos(ZEL::PA::ClientBase*) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError startProductScan(ZEL::PA::ClientBase*, const zel::commons::UPID&, ZEL::PA::eAfterProductScan) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError startProductScan(ZEL::PA::ClientBase*, ZEL::PA::SNPID, ZEL::PA::eAfterProductScan) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError getRelevantProducts(std::int32_t, const zel::commons::VersionNumber&, std::vector<ZEL::PA::HProduct>&, bool) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError checkProductLocation(ZEL::PA::SNPID, const std::string&, std::int32_t&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError checkProductLocation(const zel::commons::UPID&, const std::string&, std::int32_t&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError getAvailableDownloads(std::int32_t, const InstalledProducts&, ZEL::PA::HUpdateInfoList&) override
    {
        return ZEL::PA::ERROR_NOT_IMPLEMENTED;
    }
    eError getAvailableDownloads(std::int32_t, ZEL::PA::HUpdateInfoList&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError startMetalinkDownload(ZEL::PA::ClientBase* listener, std::uint32_t& operationId, const std::string& metalink) override;
    eError updateUpdateDB(const std::string&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError addProduct(ZEL::PA::SNPID, const std::string&, ZEL::PA::HProduct&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    eError addProducts(const std::string&, std::vector<ZEL::PA::HProduct>&) override { return ZEL::PA::ERROR_NOT_IMPLEMENTED; }
    void unregisterOperationListener(ZEL::PA::ClientBase* listener) override;

private:
    void download(ZEL::PA::ClientBase* listener, std::string metalink);
    void report(ZEL::PA::ClientBase* listener, std::uint32_t message, eError error, ZEL::PA::OperationData data);

    mutable std::mutex m_mutex;
    std::atomic<int> m_starts{0};
    std::string m_lastMetalink;
    std::vector<ZEL::PA::ClientBase*> m_unregistered;
    std::thread m_thread;
    bool m_ended = false;
};

} // namespace facadetest
