#include "gp/StreamDigest.h"

#include "digest/DigestContext.h"
#include "gp/Digest.h"
#include "gp/FileStream.h"
#include "gp/Text.h"

namespace ZEL::GP {

namespace {

std::vector<std::uint8_t> digestOfStream(Stream& stream, std::int32_t kind)
{
    DigestContext context(kind);
    std::uint8_t buffer[8192];
    if (IStorage* storage = stream.storage()) {
        while (std::uint64_t got = storage->read(buffer, sizeof buffer))
            context.update(buffer, got);
    }
    return context.finish();
}

} // namespace

std::vector<std::uint8_t> md5OfStream(Stream& stream) { return digestOfStream(stream, DigestMd5); }
std::vector<std::uint8_t> ripemd160OfStream(Stream& stream) { return digestOfStream(stream, DigestRipemd160); }
std::vector<std::uint8_t> sha256OfStream(Stream& stream) { return digestOfStream(stream, DigestSha256); }

std::string fileChecksum(const Path& path, std::int32_t kind)
{
    FileStream stream;
    if (!stream.open(path, OpenRead, LockNone))
        return {};
    std::vector<std::uint8_t> digest;
    if (stream.storage()->isUsable() && kind >= DigestMd5 && kind <= DigestSha256)
        digest = digestOfStream(stream, kind);
    return bytesToHex(digest);
}

} // namespace ZEL::GP
