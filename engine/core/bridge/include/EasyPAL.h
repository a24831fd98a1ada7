/*
 * Declares the implementation of IEasyPAL that puts product questions to a PAL and reports
 * failures to a PALLogger. Callers name a product by UPID or SNPID, and the private product
 * overloads turn either into the engine's handle. The object's own data is just the two pointers
 * set by the constructor, so what callers share lies in the PAL and the logger behind them.
 */
#pragma once

#include "IEasyPAL.h"
#include "PAL.h"
#include "PALLogger.h"

namespace zel::cloud::client {

// IEasyPAL over a PAL: one or a few engine requests per question, one warning line per failed
// request. The PAL and the logger must outlive it. Callable from several threads at once.
class EasyPAL : public IEasyPAL {
public:
    // Taking references rules out a null argument. Only the addresses are stored: construction
    // sends no request and takes no ownership.
    EasyPAL(PAL& pal, PALLogger& logger)
        : m_pal(&pal)
        , m_logger(&logger) {}

    eError expandBundle(const zel::commons::UPID& upid, std::vector<zel::commons::UPID>& list) override;
    eError getProductInfo(const zel::commons::UPID& upid, PALProductInfo& info) override;
    eError getProductName(const zel::commons::UPID& upid, std::string& name) override;
    eError getDisplayName(const zel::commons::UPID& upid, std::string& name) override;
    eError getDisplayName(ZEL::PA::SNPID snpid, std::string& name) override;
    eError getUPID(ZEL::PA::SNPID snpid, zel::commons::UPID& upid) override;
    eError isBundle(const zel::commons::UPID& upid, bool& bundle) override;
    // Works on the two names alone and so has no error code to give; the UPID overload reports one
    // because its product has to be looked up.
    bool isOemProduct(const std::string& vendor, const std::string& company) override;
    eError isOemProduct(const zel::commons::UPID& upid, bool& result) override;
    // Hands out a reference to a set and no error code, so callers cannot learn from the result
    // that a request failed.
    const std::set<zel::commons::UPID>& getBundlePlayers(const zel::commons::UPID& upid) override;
    eError getProductType(const zel::commons::UPID& upid, std::int32_t& type) override;
    // A plain bool leaves no room for an error code: false does not tell the caller whether the
    // product is absent or the request failed.
    bool exists(ZEL::PA::SNPID snpid) override;
    bool exists(const zel::commons::UPID& upid) override;
    eError getInternalName(const zel::commons::UPID& upid, std::string& name) override;
    eError getBinaryName(const zel::commons::UPID& upid, std::int32_t target, std::string& name) override;
    eError getInstalledVersion(const zel::commons::UPID& upid, std::int32_t target, zel::commons::VersionNumber& version) override;
    eError getCompany(const zel::commons::UPID& upid, std::string& company) override;
    eError getVendor(const zel::commons::UPID& upid, std::string& vendor) override;
    eError getWebsite(const zel::commons::UPID& upid, std::string& website) override;
    // Folders are set as wide strings but read back through getContentDir and getInstallDir as
    // std::string, so a caller comparing the two has to convert.
    eError setContentDir(const zel::commons::UPID& upid, const std::wstring& folder) override;
    eError setInstalledDir(const zel::commons::UPID& upid, std::int32_t target, const std::wstring& folder) override;
    eError getRegistryKey(const zel::commons::UPID& upid, std::string& key) override;
    eError getContentDir(const zel::commons::UPID& upid, std::string& folder) override;
    eError getInstallDir(const zel::commons::UPID& upid, std::int32_t target, std::string& folder) override;
    eError getRelevantProducts(std::vector<zel::commons::UPID>& products) override;
    eError getDownloadDir(std::string& folder) override;
    eError setDownloadDir(const std::string& folder) override;
    eError getMetalinkUrl(const zel::commons::DownloadID& download, std::string& url) override;
    eError getDownloadTargetFile(const zel::commons::DownloadID& download, std::string& name) override;
    eError setProxySettings(const std::string& host, std::int32_t port, bool persist) override;
    eError parseAndAddDownloadMetadata(const std::string& json) override;
    // Here the caller supplies the installed products with their versions; the overload below has
    // no such list.
    eError getAvailableDownloads(std::int32_t kind, const InstalledProducts& installed, ZEL::PA::HUpdateInfoList& updates) override;
    eError getAvailableDownloads(std::int32_t kind, ZEL::PA::HUpdateInfoList& updates) override;
    // The return value is the error code of the request, while the finding about the path is in
    // state, which may be read only after a 0.
    eError checkProductLocation(ZEL::PA::SNPID snpid, const std::string& path, std::int32_t& state) override;
    eError checkProductLocation(const zel::commons::UPID& upid, const std::string& path, std::int32_t& state) override;
    eError addProduct(ZEL::PA::SNPID snpid, const std::string& path) override;
    eError getSNPID(const zel::commons::UPID& upid, ZEL::PA::SNPID& snpid) override;
    eError getUpdateInfo(const ZEL::PA::HUpdateInfo& update, PALUpdateInfo& info) override;

private:
    // Looks the product up (by UPID, or by SNPID with kind 2), logging a failure.
    eError product(const zel::commons::UPID& upid, ZEL::PA::HProduct& handle);
    // Logs its own failure, so a caller that passes the resulting code through logged again would
    // get a second warning for one request.
    eError product(ZEL::PA::SNPID snpid, ZEL::PA::HProduct& handle);
    // Logs "<what><id>: <error name>" when `result` is not 0, and answers it.
    eError logged(eError result, const std::string& what);

    // The request type is a template parameter, so a lambda can be passed directly without a
    // std::function around it.
    template <class Request>
    eError ask(const zel::commons::UPID& upid, const char* what, Request request);

    // Pointers and not references, which keeps the class assignable; a copy uses the same PAL and
    // logger.
    PAL* m_pal;
    PALLogger* m_logger;
};

} // namespace zel::cloud::client
