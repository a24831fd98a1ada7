/*
 * Parses an HTTP request head line by line from a buffer that may grow between calls.
 * processLines() cuts off complete lines, passing the first to parseFirstLine() and the others to
 * parseLine(), and these hand the pieces to HttpRequest, which stores and checks them. state stays
 * InProgress until the blank line or an error ends the loop. position marks the first unread byte,
 * so parsing resumes there and, once the state is Complete, the body starts there.
 * isFromLocalClient() then judges the stored Host and Origin fields.
 */
#include "anyrpc/connection.h"

#include <oslayer/AsciiText.h>

#include <algorithm>
#include <cctype>

namespace anyrpc::internal {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void HttpHeader::reset()
{
    version.clear();
    contentType.clear();
    // -1 stands for no length seen, which setField() uses to notice a second one and
    // headComplete() to notice a missing one.
    contentLength = -1;
    keepAlive = true;
    position = 0;
    state = InProgress;
}

void HttpHeader::processLines(const char* buffer, std::size_t length)
{
    while (state == InProgress) {
        const char* begin = buffer + position;
        const char* end = buffer + length;
        const char* lineFeed = std::find(begin, end, '\n');
        if (lineFeed == end)
            return; // wait for the rest of the line
        const char* lineEnd = lineFeed;
        if (lineEnd > begin && lineEnd[-1] == '\r')
            --lineEnd;
        const std::string line(begin, lineEnd);
        // Each line takes at least its line feed, so position is 0 for the first line alone.
        const bool first = position == 0;
        position = static_cast<std::size_t>(lineFeed + 1 - buffer);
        if (first)
            parseFirstLine(line);
        else
            parseLine(line);
    }
}

void HttpHeader::parseFirstLine(const std::string& line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) {
        state = Failed;
        return;
    }
    // "POST /RPC2 HTTP/1.1" has its spaces at 4 and 10, giving the method "POST", the target
    // "/RPC2" and the number "1.1".
    const std::size_t secondSpace = line.find(' ', space + 1);
    if (secondSpace == std::string::npos) {
        state = Failed;
        return;
    }
    const std::string fullVersion = line.substr(secondSpace + 1);
    if (fullVersion.compare(0, 5, "HTTP/") != 0) {
        state = Failed;
        return;
    }
    const std::string number = fullVersion.substr(5);
    // HTTP/1.0 closes by default; a later Connection field can still change this.
    if (number == "1.0")
        keepAlive = false;
    setRequestLine(line.substr(0, space), line.substr(space + 1, secondSpace - space - 1), number);
}

void HttpHeader::parseLine(const std::string& line)
{
    if (line.empty()) {
        headComplete();
        return;
    }
    const std::size_t nameStart = line.find_first_not_of(" \t");
    if (nameStart == std::string::npos) {
        state = Failed;
        return;
    }
    const std::size_t colon = line.find(':', nameStart);
    if (colon == std::string::npos) {
        state = Failed;
        return;
    }
    // setField() compares with lower-case names: "Content-Length:  42 " arrives there as
    // "content-length" and "42".
    const std::string name = zel::os::asciiLower(line.substr(nameStart, colon - nameStart));
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    if (valueStart >= line.size()) {
        state = Failed;
        return;
    }
    std::size_t valueEnd = line.size();
    while (valueEnd > valueStart && isBlank(line[valueEnd - 1]))
        --valueEnd;
    setField(name, line.substr(valueStart, valueEnd - valueStart));
}

void HttpRequest::reset()
{
    HttpHeader::reset();
    method.clear();
    target.clear();
    host.clear();
    hasOrigin = false;
}

void HttpRequest::setRequestLine(const std::string& requestMethod, const std::string& requestTarget,
    const std::string& requestVersion)
{
    method = requestMethod;
    target = requestTarget;
    version = requestVersion;
}

void HttpRequest::setField(const std::string& name, const std::string& value)
{
    if (name == "content-length") {
        // A second length is refused even if equal, as the body's end must not depend on which one
        // is taken.
        if (contentLength != -1) {
            state = Failed;
            return;
        }
        std::size_t i = 0;
        bool negative = false;
        if (i < value.size() && (value[i] == '+' || value[i] == '-'))
            negative = value[i++] == '-';
        // Digits stop once the number passes 0x7FFFFFFF, well before long long could overflow:
        // "99999999999" stops at 9999999999 and is stored as 2147483647.
        long long number = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && number <= 0x7FFFFFFF)
            number = number * 10 + (value[i++] - '0');
        if (negative && number > 0) {
            state = Failed;
            return;
        }
        // A length past 32 bits is certainly over the body limit.
        contentLength = static_cast<std::int32_t>(std::min<long long>(number, 0x7FFFFFFF));
    } else if (name == "host") {
        host = value;
    } else if (name == "content-type") {
        if (!contentType.empty()) {
            state = Failed;
            return;
        }
        contentType = value;
    } else if (name == "connection") {
        const std::string option = zel::os::asciiLower(value);
        if (option == "keep-alive")
            keepAlive = true;
        else if (option == "close")
            keepAlive = false;
    } else if (name == "origin") {
        hasOrigin = true;
    }
}

void HttpRequest::headComplete()
{
    if ((version == "1.1" && host.empty()) || (method == "POST" && contentLength == -1)) {
        state = Failed;
        return;
    }
    if (contentLength == -1)
        contentLength = 0;
    state = Complete;
}

// Browsers send Origin with cross-origin POST requests and put the name they were given into Host,
// so a page using another name for this machine is refused as well.
bool HttpRequest::isFromLocalClient() const
{
    if (hasOrigin)
        return false;
    if (host.empty())
        return true; // HTTP/1.0 without Host
    std::string name = zel::os::asciiLower(host);
    // "localhost:8080" splits into the name and a port of digits. "[::1]:80" splits at its first
    // colon, leaving a port that is not all digits, and is refused.
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string port = name.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        name.resize(colon);
    }
    return name == "127.0.0.1" || name == "localhost";
}

} // namespace anyrpc::internal
