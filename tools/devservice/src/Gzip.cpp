/*
 * Compresses a whole buffer in memory into gzip form with zlib, in a single deflate call.
 */
#include "Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace zel::devservice {

std::vector<unsigned char> gzipCompress(const std::vector<unsigned char>& data)
{
    z_stream stream{};
    // 16 + 15 window bits: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot initialise");
    // Asked after deflateInit2, since the bound depends on its settings; room for the worst case
    // lets one Z_FINISH call do all the work.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Runs before the result is checked, so zlib's state is freed on failure too.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("gzip: cannot compress");
    return out;
}

} // namespace zel::devservice
