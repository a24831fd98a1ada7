// A 512 MiB product-hints download through the service client against curl fetching the same
// file from the same development service (run as its own process): wall time and peak resident
// memory of each side, and their ratios. Run by hand; prints one table.
#include "sdk/Client.h"

#include "oslayer/HostPath.h"
#include "testsupport/ProcessMemory.h"
#include "testsupport/TempDir.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

// Compares two ways of fetching one large file over local HTTP. main writes the file, starts a
// child process that serves it, downloads it first through the client in this process and then
// through a spawned curl, and prints both results with their ratios. The file must exist before
// the service starts, and the service must have reported its port before either download. Failures
// travel as exceptions to main, which prints them and returns 1.
extern char** environ;

namespace {

namespace sdk = zel::cloud::sdk;
using Clock = std::chrono::steady_clock;

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t fileSize = 512 * mebibyte;

void writeFile(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk(mebibyte, '\0');
    for (std::size_t base = 0; base < fileSize; base += mebibyte) {
        // Each byte comes from its absolute offset: offset 0 gives 0, offset 1 gives 2654435761 >>
        // 13 = 324027, whose low byte is 187. Moving on by one mebibyte adds 128 modulo 256, so
        // neighbouring chunks differ and every second one repeats.
        for (std::size_t i = 0; i < mebibyte; ++i)
            chunk[i] = static_cast<char>((base + i) * 2654435761u >> 13);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

/// The development service as a child process; its port comes from its first line of output.
struct ServiceProcess {
    // Returns only once the child has printed a usable port, so a caller can connect straight
    // away.
    explicit ServiceProcess(const std::string& hintsFile)
    {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, standard output becomes the pipe's write end, and the read end, which only
        // the parent needs, is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = ORVANE_DEVSERVICE_PROGRAM;
        // Port 0 is the usual request for any free port, which is why the real number has to be
        // read back.
        std::string portArg = "0";
        std::string hints = hintsFile;
        char* argv[] = {program.data(), const_cast<char*>("--port"), portArg.data(), const_cast<char*>("--hints"),
            hints.data(), nullptr};
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + program);
        // The parent then gives up its write end. If it kept it, a child that died before printing
        // would leave the read below blocked instead of at end of file.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        port = colon == std::string::npos ? 0 : std::stoi(line.substr(colon + 1));
        if (port <= 0)
            throw std::runtime_error("the service did not say where it listens: " + line);
    }
    // Waiting after the signal reaps the child, so the service is gone before main's temporary
    // folder, declared earlier, is destroyed.
    ~ServiceProcess()
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;
    int port = 0;
};

struct Measure {
    double seconds = 0;
    long peakKib = 0;
    std::uint64_t bytes = 0;
};

Measure viaClient(int port, const std::string& target)
{
    sdk::ConnectionSettings settings;
    settings.scheme = "http";
    settings.host = "127.0.0.1";
    settings.port = port;
    sdk::Client client("", settings);
    sdk::DownloadRequest request;
    request.filePath = zel::os::fromHostPath(target);

    // The client runs in this process, so the peak left by earlier work such as writing the served
    // file must be cleared first.
    zel::test::resetPeakResident();
    const auto start = Clock::now();
    const sdk::DownloadResponse response = client.download(request)->result();
    Measure m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakKib = zel::test::peakResidentKib();
    // Taken from the response, while viaCurl measures the file on disk.
    m.bytes = response.size;
    return m;
}

Measure viaCurl(int port, const std::string& target)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/static/phints";
    std::string program = "curl";
    std::string out = target;
    std::string address = url;
    char* argv[] = {program.data(), const_cast<char*>("-sS"), const_cast<char*>("-o"), out.data(), address.data(),
        nullptr};
    // The clock starts before the spawn and stops after the exit, so curl's process start is part
    // of its time.
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start curl");
    int status = 0;
    // wait4 reports the resource usage of this one child, so curl's peak is not mixed with that of
    // the service. Linux gives ru_maxrss in KiB, the unit of peakKib.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakKib = usage.ru_maxrss;
    // Opening at the end makes tellg the file size. A file that cannot be opened gives -1, which
    // as an unsigned number never equals the expected size.
    std::ifstream written(target, std::ios::binary | std::ios::ate);
    m.bytes = static_cast<std::uint64_t>(written.tellg());
    // The exit code means something only after a normal exit, so WIFEXITED is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("curl failed");
    return m;
}

} // namespace

int main()
{
    try {
        zel::test::TempDir folder("orvane-download-bench");
        const std::string served = folder.file("served.bin");
        writeFile(served);
        ServiceProcess service(served);

        const Measure client = viaClient(service.port, folder.file("client.bin"));
        const Measure curl = viaCurl(service.port, folder.file("curl.bin"));
        // Without a fail option curl exits with 0 even for an HTTP error page, so the size has to
        // be checked as well.
        if (client.bytes != fileSize || curl.bytes != fileSize)
            throw std::runtime_error("a download came back short");

        std::printf("512 MiB download      time (s)   peak RSS (MiB)\n");
        std::printf("service client      %10.3f   %14.1f\n", client.seconds, client.peakKib / 1024.0);
        std::printf("curl                %10.3f   %14.1f\n", curl.seconds, curl.peakKib / 1024.0);
        // Above 1 means the client used more: 2.0 s against 1.6 s prints 1.25.
        std::printf("ratio client/curl   %10.2f   %14.2f\n", client.seconds / curl.seconds,
            static_cast<double>(client.peakKib) / static_cast<double>(curl.peakKib));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sdk_download_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
