/*
 * Answers requests for one host file, which is examined anew on each call, so a changed file gets
 * a new entity tag without a restart. A tag the client already holds ends in a 304 without a body.
 * Otherwise a client that names gzip gets the file compressed in memory if it is within gzipLimit,
 * and the remaining requests get the file's path as the body source.
 */
#include "StaticFileEndpoint.h"

#include "Gzip.h"
#include "ReplyBuilder.h"

#include <oslayer/AsciiText.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace zel::devservice {

namespace {

const char* const gzipSuffix = "-gzip";

std::string headerOf(const Incoming& request, const char* name)
{
    auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

/// True when one entry of an "If-None-Match" list names the file's current state, in either
/// of its two representations.
bool matchesCurrent(const std::string& ifNoneMatch, const std::string& tag)
{
    std::stringstream entries(ifNoneMatch);
    std::string entry;
    // The suffix goes inside the closing quote: "5-6.7" becomes "5-6.7-gzip", the same form that
    // answer sends with a compressed body.
    const std::string gzipTag = tag.substr(0, tag.size() - 1) + gzipSuffix + "\"";
    // Splitting at commas suits the tags made here, which contain none.
    while (std::getline(entries, entry, ',')) {
        entry = zel::os::asciiTrim(entry);
        // A weak mark is dropped, because If-None-Match compares weakly: W/"5-6.7" matches
        // "5-6.7".
        if (entry.compare(0, 2, "W/") == 0)
            entry = entry.substr(2);
        if (entry == "*" || entry == tag || entry == gzipTag)
            return true;
    }
    return false;
}

bool acceptsGzip(const std::string& acceptEncoding)
{
    return acceptEncoding.find("gzip") != std::string::npos;
}

} // namespace

StaticFileEndpoint::StaticFileEndpoint(std::string hostPath, std::string contentType)
    : m_hostPath(std::move(hostPath))
    , m_contentType(std::move(contentType))
{
}

Reply StaticFileEndpoint::answer(const Incoming& request) const
{
    struct stat info {};
    if (m_hostPath.empty() || ::stat(m_hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return replies::error(404, "base-not_found", "The file was not found.", false);

    std::ostringstream tag;
    // The hex setting holds for all three numbers: 255 bytes changed at 16 seconds and 1
    // nanosecond give "ff-10.1".
    tag << '"' << std::hex << info.st_size << '-' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec << '"';
    const std::string eTag = tag.str();

    Reply reply;
    reply.contentType = m_contentType;
    // Set before the branches, so the 304, the compressed and the plain reply all tell caches that
    // the encoding matters.
    reply.headers["Vary"] = "Accept-Encoding";
    const std::string ifNoneMatch = headerOf(request, "if-none-match");
    if (!ifNoneMatch.empty() && matchesCurrent(ifNoneMatch, eTag)) {
        reply.status = 304;
        reply.headers["ETag"] = eTag;
        return reply;
    }

    // The limit bounds what is held in memory, since this branch reads the whole file.
    if (acceptsGzip(headerOf(request, "accept-encoding")) && info.st_size <= gzipLimit) {
        std::ifstream in(m_hostPath, std::ios::binary);
        const std::vector<unsigned char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad())
            return replies::error(500, "base-internal", "The file could not be read.", false);
        reply.body = gzipCompress(whole);
        reply.headers["Content-Encoding"] = "gzip";
        // The compressed body consists of other bytes than the plain one and therefore needs a tag
        // of its own.
        reply.headers["ETag"] = eTag.substr(0, eTag.size() - 1) + gzipSuffix + "\"";
        return reply;
    }
    reply.bodyFile = m_hostPath;
    reply.headers["ETag"] = eTag;
    return reply;
}

} // namespace zel::devservice
