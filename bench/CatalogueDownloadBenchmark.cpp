// One large file from the development service's file server through the download scheduler and
// its aria2c download (the service's metalink fetched and checked, aria2c's checksum check on),
// against plain aria2c run with the same options on the same metalink.
#include <QCoreApplication>
#include <QThread>

#include "AlternativeDownloadScheduler.h"
#include "Aria2wDownload.h"
#include "CatalogueFakes.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "devservice/DevService.h"
#include "devservice/FileServer.h"
#include "startup/TypeRegistrations.h"

#include <gp/Library.h>
#include <gp/Text.h>
#include <oslayer/HostPath.h>
#include <testsupport/ScopedSystemRoot.h>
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

namespace client = zel::cloud::client;

// Each benchmark builds its own Setup, which writes a large file into the service's folder,
// publishes a metalink with its size and SHA-256, and signs in. One benchmark then queues a
// download by ID and sleeps until the scheduler reports an end; the other runs aria2c through the
// shell on a local copy of the same metalink. Both delete the result after each round, outside the
// measured time, so that the next round has to fetch the whole file. This path is the link between
// the two sides: the service serves the metalink there, and the fake PAL hands it out for the
// download's ID.
const char* const metalinkPath = "/bench/big.meta4";

// Holds the whole environment of one run. Two must not exist at once, because a process can have
// only one QCoreApplication. The size has to be a multiple of 1 MiB: the file is written in whole
// blocks, and any other size would disagree with the one in the metalink.
struct Setup {
    explicit Setup(std::uint64_t bytes)
        : size(bytes)
        , service(options())
    {
        static int argc = 1;
        static char name[] = "catalogue_download_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
        client::registerMetaTypes();
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        zelxml::initialize(0x2000000, 0xF0002);
        service.start();

        // The served file, with blocks that differ, and its metalink at the service.
        std::filesystem::create_directories(service.filesFolder() + "/bench");
        std::string block(1 << 20, '\0');
        // A fixed seed gives the same bytes, and so the same checksum, in every run.
        std::mt19937 generator(7);
        for (auto& c : block)
            c = static_cast<char>(generator());
        EVP_MD_CTX* hash = EVP_MD_CTX_new();
        // The hash is fed while the file is written, which saves reading a file of this size a
        // second time.
        EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
        {
            std::ofstream out(service.filesFolder() + "/bench/big.bin", std::ios::binary);
            for (std::uint64_t done = 0; done < size; done += block.size()) {
                // The first byte becomes the block's number modulo 256: the block at 3 MiB starts
                // with 3, and block 256 starts with 0 again. Neighbouring blocks therefore differ
                // without new random data for each.
                block[0] = static_cast<char>(done >> 20);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                EVP_DigestUpdate(hash, block.data(), block.size());
            }
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(hash, digest, &length);
        EVP_MD_CTX_free(hash);
        // The 32 digest bytes become the 64 hex digits that the metalink's hash element carries.
        sha = ZEL::GP::bytesToHex(digest, length);
        metalink = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">"
                   "<file name=\"big.bin\"><size>"
            + std::to_string(size) + "</size><hash type=\"sha-256\">" + sha
            + "</hash><url priority=\"1\">" + service.files().urlOf("bench/big.bin") + "</url></file></metalink>\n";
        service.setMetalink(metalinkPath, metalink);

        configuration.setApiScheme("http");
        configuration.setApiHostname("127.0.0.1");
        configuration.setApiPort(static_cast<quint16>(service.port()));
        configuration.setApiAppToken("orvane-dev-application-token");
        api = std::make_unique<client::VelmoApi>(&configuration);
        worker.start();
        // The receiver lives on the worker, so the lambda runs in that thread's event loop. This
        // thread runs none and sleeps below; a slot queued to it would never be called.
        receiver.moveToThread(&worker);
        QObject::connect(api.get(), &client::VelmoApi::loginResult, &receiver, [this] {
            std::lock_guard<std::mutex> lock(mutex);
            signedIn = true;
            changed.notify_all();
        });
        // Started only after the connection is made, so the result cannot be missed. If it arrives
        // before the wait begins, signedIn already holds and the wait returns at once.
        api->impl().startLogIn("demo@velmora.example", "demo-password");
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return signedIn; });
    }
    ~Setup()
    {
        // The worker stops first, so no queued lambda can run during the rest. The API object goes
        // before the service it talks to, and the libraries are shut down in the reverse of the
        // order they were started in.
        worker.quit();
        worker.wait();
        api.reset();
        service.stop();
        zelxml::terminate();
        ZEL::GP::terminate();
    }
    // Static because it is called from the initialiser list, before the object is complete.
    static zel::devservice::DevService::Options options()
    {
        zel::devservice::DevService::Options o;
        o.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
        return o;
    }
    std::string downloads() const { return *zel::os::toHostPath("C:\\Downloads"); }

    zel::test::ScopedSystemRoot root;
    std::uint64_t size;
    std::unique_ptr<QCoreApplication> application;
    zel::devservice::DevService service;
    std::string sha;
    std::string metalink;
    client::Configuration configuration;
    std::unique_ptr<client::VelmoApi> api;
    QThread worker;
    QObject receiver;
    std::mutex mutex;
    std::condition_variable changed;
    bool signedIn = false;
};

void scheduler(benchmark::State& state)
{
    Setup setup(static_cast<std::uint64_t>(state.range(0)) << 20);
    std::filesystem::create_directories(setup.downloads());
    cataloguetest::FakeEasyPAL easyPal;
    const zel::commons::DownloadID id(1);
    easyPal.addDownload(id, metalinkPath, "big.bin");
    client::ProductDownloadsModel records;
    client::ProductReinstallationModel reinstallation{records};
    // The scheduler calls this factory to make the download for an ID. The lambda holds setup and
    // easyPal by reference, so both are declared before the scheduler and outlive it.
    client::AlternativeDownloadScheduler downloads(
        QString::fromStdString(setup.root.path()),
        [&](const zel::commons::DownloadID& download, std::function<QUrl()> source, const QString& folder, const QString& name) {
            return std::make_shared<client::Aria2wDownload>(*setup.api, easyPal, download, std::move(source), folder, name);
        },
        setup.configuration, easyPal, reinstallation);
    downloads.setDownloadLocation(QUrl::fromLocalFile(QString::fromStdString(setup.downloads())));
    std::mutex mutex;
    std::condition_variable ended;
    int outcome = 0; // 1 completed, 2 failed
    // With no context object given, the lambda runs in whichever thread emits the signal, which is
    // why outcome is guarded by the mutex.
    QObject::connect(&downloads, &client::DownloadScheduler::completed, [&](const auto&, const QString&, bool) {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = 1;
        ended.notify_all();
    });
    QObject::connect(&downloads, &client::DownloadScheduler::failed, [&](const auto&, const client::Error&, bool) {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = 2;
        ended.notify_all();
    });
    for (auto _ : state) {
        // Reset before enqueue, not after: the end may be reported before this thread gets to the
        // wait, and a later reset would wipe it out.
        outcome = 0;
        downloads.enqueue(id);
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [&] { return outcome != 0; });
        if (outcome != 1)
            state.SkipWithError("the download failed");
        state.PauseTiming();
        std::filesystem::remove(setup.downloads() + "/big.bin");
        state.ResumeTiming();
    }
    // Rounds times file size, from which the library derives the throughput; one round at 1024
    // counts 1 GiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.size));
}

void plainAria2c(benchmark::State& state)
{
    Setup setup(static_cast<std::uint64_t>(state.range(0)) << 20);
    const std::string folder = setup.root.path() + "/aria";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the metalink is complete on
    // disk before aria2c reads it.
    std::ofstream(folder + "/big.meta4") << setup.metalink;
    // The download goes to a subfolder, so clearing it between rounds leaves the metalink in
    // place. Fetching the metalink from the service is not part of this measurement, while
    // starting the shell and aria2c is.
    const std::string command = "aria2c --no-conf --metalink-file='" + folder + "/big.meta4' --dir='" + folder
        + "/out' --continue=true --auto-file-renaming=false --allow-overwrite=false --check-integrity=true "
          "--auto-save-interval=1 --summary-interval=1 --human-readable=false --enable-color=false "
          "--console-log-level=warn --max-tries=5 --retry-wait=2 --follow-metalink=false >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("aria2c failed");
        state.PauseTiming();
        // A finished file left here would only be checked against its hash in the next round and
        // not downloaded again.
        std::filesystem::remove_all(folder + "/out");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.size));
}

} // namespace

// The argument is in MiB and is shifted left by 20 in the function, so 1024 means 1 GiB. Real time
// is needed because the transfer runs in a child process, whose CPU time is not this thread's.
BENCHMARK(scheduler)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainAria2c)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
