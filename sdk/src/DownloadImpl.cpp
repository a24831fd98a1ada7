/*
 * Downloads one file straight to disk. Preparing the request opens a part file and makes it the
 * response stream; a 200 reply commits it once the body has arrived, while a 304 or a failure
 * discards it. The part file is the state these steps share, guarded by m_partMutex because they
 * may run on different threads of the task runtime.
 */
#include "sdk/DownloadImpl.h"

#include "sdk/ApiException.h"

#include "PartFile.h"

#include <algorithm>

namespace zel::cloud::sdk {

using utility::conversions::to_string_t;
using utility::conversions::to_utf8string;
namespace http = web::http;

namespace {

std::string headerText(const http::http_headers& headers, const utility::string_t& name)
{
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : to_utf8string(found->second);
}

ApiException downloadError(const std::string& message)
{
    return ApiException("download_error", message, 1, nullptr);
}

} // namespace

DownloadImpl::DownloadImpl(const ConnectionSettings& settings, std::string token, std::string path)
    : SDKTaskHttp(settings, std::move(token), std::move(path))
{
}

DownloadImpl::~DownloadImpl() = default;

std::string DownloadImpl::targetPathOf(const std::string& filePath)
{
    std::string target = filePath;
    std::replace(target.begin(), target.end(), '/', '\\');
    return target;
}

std::vector<unsigned char> DownloadImpl::requestBody(const DownloadRequest&)
{
    return {};
}

void DownloadImpl::prepareRequest(http::http_request& request)
{
    // The base call comes before the removals, which it could otherwise undo; no Authorization
    // header goes out with a download.
    SDKTaskHttp::prepareRequest(request);
    request.set_method(http::methods::GET);
    auto& headers = request.headers();
    headers.remove(http::header_names::content_type);
    headers.remove(http::header_names::accept);
    headers.remove(http::header_names::authorization);
    // A tag with a line break would split the header on the wire.
    const std::string& eTag = requestData.eTag;
    if (!eTag.empty() && eTag.find_first_of("\r\n") == std::string::npos)
        headers.add(U("If-None-Match"), to_string_t(eTag));

    // The body streams to disk as it arrives instead of being held in memory.
    auto partFile = [this] {
        try {
            return std::make_unique<PartFile>(targetPathOf(requestData.filePath));
        } catch (const std::exception& e) {
            throw downloadError(e.what());
        }
    }();
    request.set_response_stream(partFile->stream());
    // Locked only for the hand-over: from here on a failed attempt can find the file and discard
    // it.
    std::lock_guard<std::mutex> lock(m_partMutex);
    m_partFile = std::move(partFile);
}

void DownloadImpl::configureClient(http::client::http_client_config& config)
{
    if (requestData.compression == 1)
        config.set_request_compressed_response(true);
}

pplx::task<DownloadResponse> DownloadImpl::handleResponse(http::http_response response)
{
    const http::status_code status = response.status_code();
    if (status == http::status_codes::OK)
        return finishDownload(response);

    // Let the client finish with the temporary file before it goes; the body is never read.
    auto self = std::static_pointer_cast<DownloadImpl>(shared_from_this());
    return response.content_ready().then([self, status](pplx::task<http::http_response> ended) {
        try {
            // Only waits: the status decides the outcome, so a failed transfer is swallowed.
            ended.get();
        } catch (...) {
        }
        self->discardPartFile();
        // A 304 is a valid outcome; another status that gets here, such as 404 or 206, is thrown.
        // 5xx replies have already thrown in send.
        if (status != http::status_codes::NotModified)
            throw HttpStatusCodeException(status);
        DownloadResponse notModified;
        notModified.filePath = self->requestData.filePath;
        notModified.status = DownloadResponse::NotModified;
        return notModified;
    });
}

pplx::task<DownloadResponse> DownloadImpl::finishDownload(http::http_response response)
{
    const auto& headers = response.headers();
    DownloadResponse result;
    result.filePath = targetPathOf(requestData.filePath);
    result.eTag = headerText(headers, U("ETag"));
    result.contentType = headerText(headers, http::header_names::content_type);
    utility::size64_t length = 0;
    if (headers.match(http::header_names::content_length, length))
        result.contentLength = length;

    // The base template hands out a pointer to itself; the cast reaches m_partFile, and the
    // captured copy keeps the task alive until the body has ended.
    auto self = std::static_pointer_cast<DownloadImpl>(shared_from_this());
    return response.content_ready().then([self, result](pplx::task<http::http_response> ended) mutable {
        try {
            ended.get();
            std::lock_guard<std::mutex> lock(self->m_partMutex);
            result.size = self->m_partFile->commit();
        } catch (const std::exception& e) {
            // The guard was released when the try block ended, so discardPartFile can lock the
            // same mutex; calling it inside the guard's scope would deadlock.
            self->discardPartFile();
            throw downloadError(e.what());
        }
        result.status = DownloadResponse::Downloaded;
        return result;
    });
}

void DownloadImpl::attemptFailed()
{
    discardPartFile();
}

void DownloadImpl::discardPartFile()
{
    std::lock_guard<std::mutex> lock(m_partMutex);
    // Null when the attempt failed before prepareRequest stored a file. The pointer is kept, so a
    // failure after the reply can call discard twice, first from the response step and then from
    // attemptFailed.
    if (m_partFile)
        m_partFile->discard();
}

} // namespace zel::cloud::sdk
