// The download manager fetching one large file from the development service's file server, with
// its SHA-256 check, against aria2c fetching the same file with one connection from the same
// metalink with its checksum check on: plain HTTP with 1 GiB, HTTPS with 256 MiB.
#include <devservice/FileServer.h>
#include <transfers/DownloadManager2.h>
#include <transfers/Network.h>

#include <gp/Digest.h>
#include <gp/Library.h>
#include <testsupport/ScopedSystemRoot.h>
#include <testsupport/TempDir.h>
#include <testsupport/TestPki.h>
#include <oslayer/HostPath.h>
#include <zelxml/Init.h>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

namespace {

// Makes the test file, hashes it and serves it. A benchmark builds one before its timed loop and
// keeps it to the end. root is declared first, so the server is destroyed before the root that
// holds its folder.
struct Setup {
    zel::test::ScopedSystemRoot root;
    std::string served;
    std::string sha;
    std::uint64_t size = 0;
    std::unique_ptr<zel::devservice::FileServer> server;
    // Stays empty for plain HTTP, which downloadManager uses to tell the two cases apart.
    std::string caFile;

    Setup(std::uint64_t bytes, bool tls)
        : size(bytes)
    {
        served = root.path() + "/served";
        std::filesystem::create_directories(served);
        // The fixed seed gives the same bytes, and so the same SHA-256, on each run of a given
        // size.
        std::mt19937 generator(5);
        std::string block(1 << 20, '\0');
        for (auto& c : block)
            c = static_cast<char>(generator());
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
        {
            // The inner scope closes the stream, so the buffered bytes are in the file before the
            // server can read it.
            std::ofstream out(served + "/big.bin", std::ios::binary);
            // Only whole blocks of 1 MiB are written, so bytes must be a multiple of that for the
            // file to match size. Both callers shift a MiB count left by 20, which ensures it.
            for (std::uint64_t done = 0; done < bytes; done += block.size()) {
                block[0] = static_cast<char>(done >> 20); // no two blocks alike
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                EVP_DigestUpdate(digest.get(), block.data(), block.size());
            }
        }
        unsigned char hash[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(digest.get(), hash, &length);
        static const char* hex = "0123456789abcdef";
        // Two lower-case digits per byte: 0xAF gives 10 and 15, so "af". The 32 bytes of a SHA-256
        // become 64 characters.
        for (unsigned i = 0; i < length; ++i)
            sha += std::string{hex[hash[i] >> 4], hex[hash[i] & 15]};
        zel::devservice::FileServer::Options options{served, 0, {}, {}};
        if (tls) {
            // pki is gone before the server starts. Only the paths taken from it live on, so the
            // files under root must outlast it.
            const zel::test::TestPki pki(root.path());
            options.certificateFile = pki.certificateFile;
            options.privateKeyFile = pki.keyFile;
            caFile = pki.caFile;
        }
        server = std::make_unique<zel::devservice::FileServer>(options);
        server->start();
    }

    // The one description both sides work from: the manager takes it directly, aria2c as a
    // metalink. The server must be running, since it supplies the URL.
    ZEL::PX3::FileInfo file() const
    {
        ZEL::PX3::FileInfo info;
        info.name = "big.bin";
        info.size = size;
        info.hasSize = true;
        info.hashes["sha-256"] = sha;
        info.sources.push_back({server->urlOf("big.bin"), 1, ""});
        return info;
    }
};

void downloadManager(benchmark::State& state, bool tls)
{
    // The argument counts MiB: 1024 gives 1024 << 20 = 1,073,741,824 bytes.
    const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
    Setup setup(size, tls);
    ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
    auto& manager = ZEL::PX3::DownloadManager2::instance();
    manager.enable();
    // Network is shared by the whole process, so the call is made for plain HTTP too, with an
    // empty name that skips the path conversion.
    ZEL::PX3::Network::instance().setTrustedCaFile(setup.caFile.empty() ? std::string() : zel::os::fromHostPath(setup.caFile));
    // This folder lies under the C: drive of setup.root, so Setup has to exist first. The cleanup
    // below reaches the same file through driveC().
    manager.setDownloadDir(ZEL::GP::Path("C:\\Downloads"));
    for (auto _ : state) {
        // The callback holds references to these locals, so the iteration may not end before a
        // final message has come. -1 means none has.
        std::mutex mutex;
        std::condition_variable ended;
        int result = -1;
        std::uint32_t job = 0;
        manager.scheduleDownload(
            {setup.file()},
            [&](std::int32_t m, std::int32_t, const std::shared_ptr<ZEL::PA::MessageData>&) {
                // Messages 2, 6 and 7 end the wait, and only 2 counts as success. Notifying under
                // the lock keeps the waiting thread from leaving and destroying the condition
                // variable during the call.
                if (m == 2 || m == 6 || m == 7) {
                    std::lock_guard<std::mutex> lock(mutex);
                    result = m;
                    ended.notify_all();
                }
            },
            job);
        manager.startDownload(job);
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a download that ends before the wait begins.
        ended.wait(lock, [&] { return result >= 0; });
        if (result != 2)
            state.SkipWithError("the download failed");
        state.PauseTiming();
        // Removed off the clock, so that no iteration finds the file of the one before.
        std::filesystem::remove(setup.root.driveC() + "/Downloads/big.bin");
        state.ResumeTiming();
    }
    manager.clear();
    ZEL::GP::terminate();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void aria2c(benchmark::State& state, bool tls)
{
    const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
    Setup setup(size, tls);
    const std::string folder = setup.root.path() + "/aria";
    std::filesystem::create_directories(folder);
    // The metalink is written through the XML layer, which the application starts once per process.
    static const bool xmlStarted = (zelxml::initialize(0x2000000, 0xF0002), true);
    (void)xmlStarted;
    std::string metalink;
    if (!ZEL::PX3::FileInfo::writeMetalink({setup.file()}, metalink)) {
        state.SkipWithError("the metalink could not be written");
        return;
    }
    std::ofstream(folder + "/big.meta4") << metalink;
    // The command goes through the shell, so starting the process is part of the measured time.
    // The single quotes keep paths with blanks whole.
    std::string command = "aria2c --quiet --max-connection-per-server=1 --split=1 --check-integrity=true "
                          "--file-allocation=none --allow-overwrite=true --auto-file-renaming=false "
                          "--no-conf --dir='"
        + folder + "/out' --metalink-file='" + folder + "/big.meta4'";
    if (tls)
        command += " --ca-certificate='" + setup.caFile + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("aria2c failed");
        state.PauseTiming();
        std::filesystem::remove_all(folder + "/out");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

} // namespace

// The argument is in MiB. Real time is measured because much of the work runs outside the
// benchmark's thread, where its CPU time would not show it.
BENCHMARK_CAPTURE(downloadManager, http, false)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(aria2c, http, false)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(downloadManager, https, true)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(aria2c, https, true)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
