/*
 * Holds the file server's protocol logic apart from sockets: it parses a request head, maps the
 * target to a host path and works out status, validators and byte range of the answer.
 * parseRequest comes first; its target goes to resolveBelow, and its range to answerFor once the
 * file's size and modification time are known. FileAnswer::head then prints the result. Bad input
 * comes back as a value: valid left false, nullopt or status 416.
 */
#include "FileRequest.h"

#include <oslayer/AsciiText.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace zel::devservice {

namespace {

// At most 19 digits, so the value always fits 64 bits; empty text, signs and blanks give nullopt.
std::optional<std::uint64_t> number(const std::string& text)
{
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    return std::stoull(text);
}

std::optional<std::string> percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4" i + 2 equals the size, so the whole
        // target is refused, while "%41" becomes 'A'.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

std::string httpDate(std::time_t when)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

} // namespace

// valid is set only at the end, so each early return leaves a request that the file server answers
// with 400. A malformed Range does not do that: it only leaves range unset.
ParsedRequest parseRequest(const std::string& head)
{
    ParsedRequest request;
    std::istringstream lines(head);
    std::string line;
    if (!std::getline(lines, line))
        return request;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream first(line);
    std::string target, version;
    first >> request.method >> target >> version;
    if (request.method.empty() || target.empty() || version.rfind("HTTP/1.", 0) != 0)
        return request;
    // HTTP/1.0 connections close after one answer, later ones persist; the header loop below can
    // only turn this off.
    request.keepAlive = version != "HTTP/1.0";
    // The query is cut before decoding, so an encoded question mark (%3F) stays part of the path.
    target = target.substr(0, target.find('?'));
    const auto decoded = percentDecoded(target);
    if (!decoded)
        return request;
    request.target = *decoded;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = zel::os::asciiLower(zel::os::asciiTrim(line.substr(0, colon)));
        const std::string value = zel::os::asciiTrim(line.substr(colon + 1));
        if (name == "connection" && zel::os::asciiLower(value) == "close")
            request.keepAlive = false;
        else if (name == "if-range")
            request.ifRange = value;
        else if (name == "range") {
            request.rangeHeader = value;
            // Counts as malformed until one of the two accepted forms is recognised; other units
            // and lists of ranges leave it so.
            request.rangeMalformed = true;
            if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos)
                continue;
            const std::string spec = value.substr(6);
            const auto dash = spec.find('-');
            if (dash == std::string::npos)
                continue;
            const auto from = number(zel::os::asciiTrim(spec.substr(0, dash)));
            const std::string toText = zel::os::asciiTrim(spec.substr(dash + 1));
            const auto to = number(toText);
            // bytes=100-199 gives {100, 199} and bytes=100- gives {100, nullopt}; bytes=200-100
            // fits neither branch and stays malformed.
            if (from && (toText.empty() || (to && *to >= *from))) {
                request.range = std::make_pair(*from, toText.empty() ? std::nullopt : to);
                request.rangeMalformed = false;
            } else if (!from && dash == 0 && to) {
                // bytes=-500 ends up here: 500 is a length counted from the end of the file, which
                // suffixRange tells answerFor.
                request.range = std::make_pair(*to, std::optional<std::uint64_t>());
                request.suffixRange = true;
                request.rangeMalformed = false;
            }
        }
    }
    request.valid = true;
    return request;
}

// canonical() succeeds only for a path that exists, so a missing file gives nullopt just like a
// path outside the root.
std::optional<std::string> resolveBelow(const std::string& root, const std::string& target)
{
    namespace fs = std::filesystem;
    if (target.empty() || target[0] != '/' || target.find('\0') != std::string::npos
        || target.find('\\') != std::string::npos)
        return std::nullopt;
    fs::path relative;
    std::istringstream parts(target.substr(1));
    std::string part;
    // The target is already decoded, so an encoded slash splits here like a plain one and "..%2F"
    // is caught as "..".
    while (std::getline(parts, part, '/')) {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            relative /= part;
    }
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    const fs::path full = fs::canonical(base / relative, error);
    if (error)
        return std::nullopt;
    // Compared name by name after links are resolved: with root /srv/a, the path /srv/ab/x differs
    // at "ab", where a plain text prefix would match.
    const auto mismatch = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (mismatch.first != base.end())
        return std::nullopt;
    return full.string();
}

// Starts from a 200 with the whole file and narrows it only for a usable range.
FileAnswer answerFor(const ParsedRequest& request, std::uint64_t size, const timespec& modified, bool ignoreRanges)
{
    FileAnswer answer;
    answer.size = size;
    answer.length = size;
    char etag[64];
    // Size and modification time in nanoseconds, both in hex, so a change to either gives a new
    // tag without reading the contents.
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(modified.tv_sec) * 1000000000ull
            + static_cast<unsigned long long>(modified.tv_nsec));
    answer.etag = etag;
    answer.lastModified = httpDate(modified.tv_sec);
    // An If-Range that equals neither validator means the client's partial copy is of another
    // state of the file, so it gets the whole file instead.
    const bool validatorMatches =
        request.ifRange.empty() || request.ifRange == answer.etag || request.ifRange == answer.lastModified;
    if (!request.range || ignoreRanges || !validatorMatches)
        return answer;
    std::uint64_t first = request.range->first;
    // last is inclusive; the test for an empty file keeps size - 1 from wrapping around.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (request.suffixRange) {
        if (request.range->first == 0 || size == 0) {
            answer.status = 416;
            answer.length = 0;
            return answer;
        }
        // With size 1000, a suffix of 300 starts at 700; a suffix of 5000 is capped at 1000 and
        // starts at 0.
        first = size - std::min(size, request.range->first);
    } else if (request.range->second)
        last = std::min(last, *request.range->second);
    if (first >= size) {
        answer.status = 416;
        answer.length = 0;
        return answer;
    }
    answer.status = 206;
    answer.first = first;
    // Size 1000 and bytes=900-1999: last was capped at 999, so the length is 999 - 900 + 1 = 100.
    answer.length = last - first + 1;
    return answer;
}

std::string FileAnswer::head(bool keepAlive) const
{
    std::ostringstream out;
    out << "HTTP/1.1 " << status << ' ' << reason(status) << "\r\n";
    out << "Content-Length: " << length << "\r\n";
    // Only answerFor fills the etag, so a bare error status prints none of the file headers.
    if (!etag.empty()) {
        out << "Accept-Ranges: bytes\r\n";
        out << "ETag: " << etag << "\r\n";
        out << "Last-Modified: " << lastModified << "\r\n";
        out << "Content-Type: application/octet-stream\r\n";
    }
    if (status == 206)
        out << "Content-Range: bytes " << first << '-' << (first + length - 1) << '/' << size << "\r\n";
    if (status == 416)
        out << "Content-Range: bytes */" << size << "\r\n";
    out << (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    out << "\r\n";
    return out.str();
}

} // namespace zel::devservice
