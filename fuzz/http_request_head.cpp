// Request heads of the automation server over hostile bytes. The connection parses its head buffer
// again each time bytes arrive, so a head must come out the same whether it arrives whole or a byte
// at a time; a complete head ends at a line feed inside the buffer and names a usable body length.
#include "FuzzSupport.h"

#include <anyrpc/connection.h>

#include <algorithm>
#include <string>
#include <vector>

using anyrpc::internal::HttpHeader;
using anyrpc::internal::HttpRequest;

namespace {

std::string describe(const HttpRequest& r)
{
    return "state " + std::to_string(r.state) + ", method [" + r.method + "], target [" + r.target + "], version ["
        + r.version + "], host [" + r.host + "], type [" + r.contentType + "], length "
        + std::to_string(r.contentLength) + ", keep-alive " + std::to_string(r.keepAlive) + ", origin "
        + std::to_string(r.hasOrigin) + ", position " + std::to_string(r.position);
}

bool same(const HttpRequest& a, const HttpRequest& b)
{
    return a.state == b.state && a.method == b.method && a.target == b.target && a.version == b.version
        && a.host == b.host && a.contentType == b.contentType && a.contentLength == b.contentLength
        && a.keepAlive == b.keepAlive && a.hasOrigin == b.hasOrigin && a.position == b.position;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What the connection's head buffer holds: at most its size, followed by a zero byte.
    const std::size_t length = std::min(size, anyrpc::Connection::headBufferSize);
    std::vector<char> buffer(data, data + length);
    buffer.push_back('\0');

    HttpRequest whole;
    whole.reset();
    whole.processLines(buffer.data(), length);

    HttpRequest pieces;
    pieces.reset();
    for (std::size_t arrived = 1; arrived <= length && pieces.state == HttpHeader::InProgress; ++arrived)
        pieces.processLines(buffer.data(), arrived);
    fuzz::check(same(whole, pieces), "a head read in pieces differs from the whole",
                describe(whole) + "\n--- in pieces ---\n" + describe(pieces));

    fuzz::check(whole.position <= length, "the parse position is past the bytes", describe(whole));
    if (whole.state == HttpHeader::Complete) {
        fuzz::check(whole.position > 0 && buffer[whole.position - 1] == '\n',
                    "a complete head does not end at a line feed", describe(whole));
        fuzz::check(whole.contentLength >= 0, "a complete head has no body length", describe(whole));
        fuzz::check(whole.version != "1.1" || !whole.host.empty(), "an HTTP/1.1 head without Host passed",
                    describe(whole));
        if (whole.isFromLocalClient())
            fuzz::check(!whole.hasOrigin, "a browser's request counts as local", describe(whole));
    }
    return 0;
}
