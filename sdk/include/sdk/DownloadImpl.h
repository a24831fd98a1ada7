#pragma once

#include "sdk/DownloadData.h"
#include "sdk/SDKTaskHttp.h"

#include <memory>
#include <mutex>

namespace zel::cloud::sdk {

class PartFile;

/// The conditional GET of a static file: sends the copy's entity tag as "If-None-Match" and
/// streams a status-200 body into a temporary file beside the target, which replaces the target
/// only once the whole body has arrived. 304 leaves the target alone; every other status fails
/// with HttpStatusCodeException. No token is sent.
class DownloadImpl : public SDKTaskHttp<DownloadRequest, DownloadResponse> {
public:
    DownloadImpl(const ConnectionSettings& settings, std::string token, std::string path);
    ~DownloadImpl();

    /// The request's path with every "/" replaced by a backslash.
    static std::string targetPathOf(const std::string& filePath);

protected:
    std::vector<unsigned char> requestBody(const DownloadRequest& request) override;
    void prepareRequest(web::http::http_request& request) override;
    void configureClient(web::http::client::http_client_config& config) override;
    pplx::task<DownloadResponse> handleResponse(web::http::http_response response) override;
    void attemptFailed() override;

private:
    pplx::task<DownloadResponse> finishDownload(web::http::http_response response);
    void discardPartFile();

    std::mutex m_partMutex;
    std::unique_ptr<PartFile> m_partFile;
};

} // namespace zel::cloud::sdk
