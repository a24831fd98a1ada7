// Reading a large container item through FileStream, and the stream digests, each against the
// plain loop that does the same work without the library.
#include "gp/FileStream.h"
#include "gp/MemoryStream.h"
#include "gp/StreamDigest.h"

#include "oslayer/HostPath.h"
#include "support/ContainerWriter.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kItemSize = 256ull << 20;
// Divides kItemSize evenly into 256 chunks, which lets the fixture write whole chunks and still
// hit the announced size.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::uint64_t kHeadSize = 160 * 3; // section block and two entries

// Stores the low bytes of v in little-endian order, up to 8 of them despite the name; b must
// already reach at + bytes. kItemSize, 0x10000000, in 8 bytes becomes 00 00 00 10 00 00 00 00.
void put32(std::vector<char>& b, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char(v >> (8 * i));
}

struct Fixture {
    // Members are initialised in this order: host needs dir, and windows needs host.
    zel::test::TempDir dir{"gp-bench"};
    std::string host = dir.file("big.ctr");
    std::string windows = zel::os::fromHostPath(host);

    Fixture()
    {
        // Everything starts as zero, so only the fields that differ are set below. The three
        // 160-byte blocks begin at 0, 160 and 320.
        std::vector<char> head(kHeadSize, 0);
        std::memset(head.data() + 8, 0xF0, 8);
        put32(head, 16, 1, 4);
        put32(head, 24, kItemSize, 8);
        // Exactly 16 characters, copied without the terminating zero, fill bytes 32 to 47.
        std::memcpy(head.data() + 32, "/\\ ZL FC TOC  /\\", 16);
        put32(head, 160 + 8, 1, 4);
        // The one-letter item name, which the benchmark asks for with "<i" after the container's
        // path.
        head[160 + 32] = 'i';
        // The item's size again, here at the start of the third block; it must agree with the one
        // at offset 24 and with the data written below.
        put32(head, 320, kItemSize, 8);
        int fd = ::open(host.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ::write(fd, head.data(), head.size());
        std::vector<char> chunk(kChunk);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 31);
        // The data follows the head directly, so the item starts at kHeadSize, where the plain
        // read seeks to.
        for (std::uint64_t done = 0; done < kItemSize; done += kChunk)
            ::write(fd, chunk.data(), chunk.size());
        ::close(fd);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void ItemThroughFileStream(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        // A new stream for each iteration, so opening the item is timed along with reading it, as
        // the plain loop times its own open.
        ZEL::GP::FileStream stream;
        if (!stream.open(ZEL::GP::Path(fixture().windows + "<i"), ZEL::GP::OpenRead, ZEL::GP::LockNone))
            state.SkipWithError("item did not open");
        std::uint64_t total = 0;
        while (std::uint64_t got = stream.read(buffer.data(), buffer.size()))
            total += got;
        // Guards the throughput figure, which assumes that each iteration read the full item.
        if (total != kItemSize)
            state.SkipWithError("short item");
    }
    state.SetBytesProcessed(state.iterations() * kItemSize);
}

void ItemThroughPlainRead(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        int fd = ::open(fixture().host.c_str(), O_RDONLY);
        ::lseek(fd, kHeadSize, SEEK_SET);
        std::uint64_t total = 0;
        while (total < kItemSize) {
            // Never asks for more than the item has left, so the count cannot pass kItemSize.
            ssize_t got = ::read(fd, buffer.data(), std::min<std::uint64_t>(kChunk, kItemSize - total));
            if (got <= 0)
                break;
            total += std::uint64_t(got);
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kItemSize);
}

constexpr std::size_t kDigestBytes = 64 << 20;

std::vector<std::uint8_t>& digestData()
{
    static std::vector<std::uint8_t> data(kDigestBytes, 0x5A);
    return data;
}

void DigestOfStream(benchmark::State& state)
{
    using Fn = std::vector<std::uint8_t> (*)(ZEL::GP::Stream&);
    // The benchmark argument indexes this table and the names in DigestPlainEvp, so both must keep
    // the same order: 0 is MD5, 1 RIPEMD160, 2 SHA256.
    const Fn fns[] = {ZEL::GP::md5OfStream, ZEL::GP::ripemd160OfStream, ZEL::GP::sha256OfStream};
    for (auto _ : state) {
        // Opened anew in each iteration, so that every digest starts from the first byte.
        ZEL::GP::MemoryStream stream;
        stream.memoryStorage().open(ZEL::GP::OpenRead, digestData().data(), digestData().size());
        benchmark::DoNotOptimize(fns[state.range(0)](stream));
    }
    state.SetBytesProcessed(state.iterations() * kDigestBytes);
}

void DigestPlainEvp(benchmark::State& state)
{
    const char* names[] = {"MD5", "RIPEMD160", "SHA256"};
    // Fetched once outside the loop, which keeps the algorithm lookup out of the timing. The
    // result is null when no loaded OpenSSL provider offers the digest; the error then keeps the
    // loop from running, and freeing null does nothing.
    EVP_MD* md = EVP_MD_fetch(nullptr, names[state.range(0)], nullptr);
    if (!md)
        state.SkipWithError("digest not available");
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, md, nullptr);
        std::uint8_t buffer[8192];
        for (std::size_t at = 0; at < kDigestBytes; at += sizeof buffer) {
            // The copy stands in for a stream's read into a buffer. kDigestBytes is a multiple of
            // 8192, so the last block is full and the copy stays within the data.
            std::memcpy(buffer, digestData().data() + at, sizeof buffer);
            EVP_DigestUpdate(ctx, buffer, sizeof buffer);
        }
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx, out, &n);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(state.iterations() * kDigestBytes);
}

// A container whose part block announces 65,536 parts while everything lies in its main file and no
// part file exists: opening an item asks every part's size on disk for the total size, then refuses
// the set when the read after the section runs into the missing part 1.
constexpr std::uint32_t kManyParts = 65536;

struct ManyParts {
    zel::test::TempDir dir{"gp-bench-parts"};
    std::string host = dir.file("Lib.ctr");
    std::string windows = zel::os::fromHostPath(host);

    ManyParts()
    {
        zel::test::ContainerSpec spec;
        spec.partCount = kManyParts;
        // The part count is trusted only up to the file's size in bytes.
        spec.sections = {{{{"i", 1, 0, std::string(kManyParts, 'p')}}}};
        const std::string bytes = zel::test::buildContainer(spec);
        put(host, bytes);
    }

    static void put(const std::string& path, const std::string& bytes)
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
};

ManyParts& manyParts()
{
    static ManyParts f;
    return f;
}

void ManyPartsOpenThroughFileStream(benchmark::State& state)
{
    for (auto _ : state) {
        ZEL::GP::FileStream stream;
        // Failure is the expected outcome here; a successful open would mean that the measured
        // path was not taken.
        if (stream.open(ZEL::GP::Path(manyParts().windows + "<i"), ZEL::GP::OpenRead, ZEL::GP::LockNone))
            state.SkipWithError("a set without its parts opened");
    }
}

// The same questions without the library: the header blocks and the section read from the main
// file, one stat per part, and the failed open of part 1.
void ManyPartsOpenPlain(benchmark::State& state)
{
    const std::string folder = manyParts().dir.path();
    for (auto _ : state) {
        int fd = ::open(manyParts().host.c_str(), O_RDONLY);
        char block[256];
        // The limit is 672, so the reads start at 0, 256 and 512: three blocks.
        for (off_t at = 0; at < 256 * 2 + 160; at += 256)
            benchmark::DoNotOptimize(::pread(fd, block, sizeof block, at));
        std::uint64_t total = 0;
        struct stat info {};
        if (::fstat(fd, &info) == 0)
            total += std::uint64_t(info.st_size);
        // Starts at 1 because the main file, already measured by fstat, counts as part 0; that
        // leaves 65,535 stat calls. Each one fails, so total stays at the main file's size.
        for (std::uint32_t i = 1; i < kManyParts; ++i) {
            const std::string part = folder + "/Lib.part" + std::to_string(i);
            if (::stat(part.c_str(), &info) == 0)
                total += std::uint64_t(info.st_size);
        }
        benchmark::DoNotOptimize(total);
        const std::string first = folder + "/Lib.part1";
        // Expected to fail, like the library's step into part 1.
        int part = ::open(first.c_str(), O_RDONLY);
        if (part >= 0) {
            state.SkipWithError("part 1 exists");
            ::close(part);
        }
        ::close(fd);
    }
}

} // namespace

BENCHMARK(ManyPartsOpenThroughFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyPartsOpenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemThroughFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemThroughPlainRead)->Unit(benchmark::kMillisecond);
// DenseRange runs the arguments 0, 1 and 2, one per digest; a new digest needs a wider range here
// and on the next line.
BENCHMARK(DigestOfStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DigestPlainEvp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
