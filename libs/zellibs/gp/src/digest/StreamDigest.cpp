/*
 * Computes digests of streams and files by feeding them block by block into a DigestContext, so
 * memory use does not grow with the file. It also checks a file against an expected size and
 * SHA-256, going from the cheap tests to the full read.
 */
#include "gp/StreamDigest.h"

#include "digest/DigestContext.h"
#include "gp/Digest.h"
#include "gp/FileStream.h"
#include "gp/Text.h"

#include <oslayer/AsciiText.h>
#include <oslayer/FileHandle.h>
#include <oslayer/HostPath.h>

namespace ZEL::GP {

namespace {

// Starts at the storage's current position and does not rewind, so the caller decides what is
// covered. A stream without storage gives the digest of no data.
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
    // The range test relies on the digest kinds being numbered without gaps from DigestMd5 to
    // DigestSha256.
    if (stream.storage()->isUsable() && kind >= DigestMd5 && kind <= DigestSha256)
        digest = digestOfStream(stream, kind);
    return bytesToHex(digest);
}

bool fileMatchesSizeAndSha256(const Path& path, std::uint64_t size, const std::string& sha256Hex)
{
    const std::string expected = zel::os::asciiLower(sha256Hex);
    // A SHA-256 is 32 bytes, hence 64 hex digits; other text is refused before the file is
    // touched.
    if (expected.size() != 64 || expected.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    const auto host = zel::os::toHostPath(path.fullText);
    zel::os::FileHandle file;
    if (!host || !file.open(*host, zel::os::FileHandle::Access::Read) || file.size() != std::int64_t(size))
        return false;
    DigestContext context(DigestSha256);
    // Large blocks: installers run to gigabytes and this runs before every start of one.
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t total = 0;
    while (std::uint64_t got = file.read(buffer.data(), buffer.size())) {
        context.update(buffer.data(), got);
        total += got;
        // The file can grow after its size was compared, so reading stops once it exceeds the
        // expected size.
        if (total > size)
            return false;
    }
    // A read error also ends the loop: only a file read to its end counts.
    return file.atEnd() && total == size && bytesToHex(context.finish()) == expected;
}

} // namespace ZEL::GP
