// The installer queue and the check before install against their plain floors, in one run:
// 500 artifacts whose stand-in setup program ends at once, through RealInstallerManager and the
// installer library, against a plain loop that starts and waits for the same program 500 times;
// the check of a 1 GiB downloaded installer against a plain SHA-256 loop over the file.
#include "DeploymentFakes.h"

#include "InstallerCheck.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "RealInstallerManager.h"
#include "Configuration.h"

#include "Fixtures.h"

#include <testsupport/ScopedSystemRoot.h>
#include <testsupport/Sha256.h>

#include <QFile>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

// Times two pairs of benchmarks, where each pair does the same work once through the client
// library and once with bare system or OpenSSL calls, so the gap is the library's own cost. On the
// library side of the first pair, artifacts go into the manager's queue, and signal handlers count
// outcomes under a mutex until the benchmark thread has seen them all. The second pair hashes a
// file that bigInstaller writes before timing starts. Each benchmark creates its scoped system
// root before it asks for a hostC path or writes a file.
extern char** environ;

namespace {

namespace client = zel::cloud::client;
using zel::installer::fixtures::hostC;

// Shared by the queue and its floor, so their times compare directly; the queue benchmark also
// ends its wait at exactly this many outcomes.
constexpr int kArtifacts = 500;

void BM_QueueOf500Installations(benchmark::State& state)
{
    zel::test::ScopedSystemRoot root;
    zel::installer::fixtures::writeDownloaded(
        hostC("dl/Setup.exe"), zel::installer::fixtures::standinWithBehaviour(R"({"exitCode": 0})"));
    deploytest::NamingEasyPAL easyPal;
    QList<client::InstallableArtifact> artifacts;
    // Each n names one product and adds one artifact, but the installer path stays the same, so a
    // single file on disk serves the whole queue.
    for (int n = 1; n <= kArtifacts; ++n) {
        easyPal.name(deploytest::upid(n), {"Product", "product", "Product.exe"});
        artifacts.push_back(deploytest::artifact("Product", n, 2, "C:\\dl\\Setup.exe"));
    }
    client::Configuration configuration;
    // The one Setup.exe has to outlast the first installation: once deleted, it would leave the
    // rest of the queue with nothing to run.
    configuration.setDeleteDownloads(false);
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation(downloads);
    // Drops the last path segment: a host path ending in work/x becomes the one ending in work.
    const QString working = QString::fromStdString(hostC("work/x")).section('/', 0, -2);
    for (auto _ : state) {
        // Built inside the timed loop, so setting up and tearing down the manager counts towards
        // the result.
        client::RealInstallerManager<> manager(easyPal, configuration, working, reinstallation);
        std::mutex mutex;
        std::condition_variable done;
        int outcomes = 0;
        int failures = 0;
        // Both handlers end here. Changing the counters under the mutex that the wait uses means
        // no wakeup is lost between its test and its sleep.
        const auto count = [&](bool failed) {
            std::lock_guard<std::mutex> lock(mutex);
            ++outcomes;
            failures += failed ? 1 : 0;
            done.notify_all();
        };
        // Connected before enqueue so that no early outcome is missed. With no context object, Qt
        // runs the lambda directly in the emitting thread, so counting goes on while this thread
        // is blocked and runs no event loop.
        QObject::connect(&manager, &client::InstallerManager::succeeded, [&] { count(false); });
        QObject::connect(&manager, &client::InstallerManager::failed, [&] { count(true); });
        manager.enqueue(artifacts);
        std::unique_lock<std::mutex> lock(mutex);
        // A failure is an outcome too, so 499 successes and one failure still end the wait.
        done.wait(lock, [&] { return outcomes == kArtifacts; });
        if (failures != 0)
            state.SkipWithError("an installation failed");
    }
}

void BM_QueueOf500Installations_Floor(benchmark::State& state)
{
    zel::test::ScopedSystemRoot root;
    const std::string setup = hostC("dl/Setup.exe");
    zel::installer::fixtures::writeDownloaded(setup, zel::installer::fixtures::standinWithBehaviour(R"({"exitCode": 0})"));
    // posix_spawn executes the file itself, so the file needs its execute bits.
    chmod(setup.c_str(), 0755);
    for (auto _ : state) {
        for (int n = 0; n < kArtifacts; ++n) {
            char program[] = "Setup.exe";
            char silent[] = "/s";
            char* argv[] = {program, silent, nullptr};
            pid_t pid = 0;
            // posix_spawn returns an error number instead of setting errno. SkipWithError does not
            // leave the function, hence the return after it.
            if (posix_spawn(&pid, setup.c_str(), nullptr, nullptr, argv, environ) != 0) {
                state.SkipWithError("spawn failed");
                return;
            }
            int status = 0;
            // Waiting inside the loop keeps one child running at a time and reaps it before the
            // next starts.
            waitpid(pid, &status, 0);
        }
    }
}

std::string bigInstaller()
{
    const std::string host = hostC("dl/Big.exe");
    std::FILE* file = std::fopen(host.c_str(), "wb");
    std::string block(1 << 20, '\0');
    // The bytes are taken modulo 256: i = 0 gives 7, i = 1 gives 138, i = 2 gives 269 - 256 = 13.
    // The pattern repeats after 256 bytes.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    // 1024 blocks of 1 MiB make 2^30 bytes, the size that the download record and the throughput
    // figures assume.
    for (int i = 0; i < 1024; ++i)
        std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
    return host;
}

void BM_CheckBeforeInstall1GiB(benchmark::State& state)
{
    zel::test::ScopedSystemRoot root;
    const std::string host = bigInstaller();
    client::ProductDownloadsModel downloads;
    client::ProductDownload record;
    record.downloadId = zel::commons::DownloadID(1);
    record.installerPath = QString::fromStdString(host);
    record.installerSize = quint64(1) << 30;
    // Hashed from the file just written and ahead of the timed loop, so the record matches and
    // this extra pass stays out of the measurement.
    record.sha256 = QString::fromStdString(zel::test::sha256HexOfFile(host));
    downloads.setDownload(record);
    client::InstallableArtifact artifact;
    artifact.installerPath = record.installerPath;
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(hostC("dl/x")).section('/', 0, -2));
    for (auto _ : state) {
        if (!client::installerMatchesItsDownload(artifact, downloads, folder))
            state.SkipWithError("the check failed");
    }
    // The 64-bit factor matters: three iterations already make 3,221,225,472 bytes, more than a
    // 32-bit int holds.
    state.SetBytesProcessed(state.iterations() * (std::int64_t(1) << 30));
}

void BM_CheckBeforeInstall1GiB_Floor(benchmark::State& state)
{
    zel::test::ScopedSystemRoot root;
    const std::string host = bigInstaller();
    std::string buffer(1 << 20, '\0');
    for (auto _ : state) {
        std::FILE* file = std::fopen(host.c_str(), "rb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        std::size_t got = 0;
        // Reads full 1 MiB blocks into the one reused buffer; the read that returns 0 at the end
        // of the file stops the loop.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            EVP_DigestUpdate(context, buffer.data(), got);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        std::fclose(file);
        // Nothing else reads the digest, so this keeps the compiler from treating the result as
        // unused.
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * (std::int64_t(1) << 30));
}

} // namespace

// One iteration is already 500 runs, so the count is fixed instead of left to the benchmark
// library.
BENCHMARK(BM_QueueOf500Installations)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QueueOf500Installations_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckBeforeInstall1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckBeforeInstall1GiB_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
