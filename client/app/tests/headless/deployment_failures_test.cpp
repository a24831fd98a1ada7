// Deployments of a headless client against the development service that go another way than the
// plain download of a full product: the player from its disk image, a download that arrives
// damaged, a setup program that crashes, and a client killed in the middle of a download.
#include "DeploymentEndToEnd.h"

#include "DeploymentOrchestrator.h"
#include "ProductDownloadsModel.h"
#include "LogMessage.h"

#include <Fixtures.h>
#include <devservice/FileServer.h>
#include <oslayer/HostPath.h>
#include <oslayer/Registry.h>
#include <oslayer/SystemRoot.h>
#include <oslayer/VirtualDisk.h>
#include <testsupport/TempDir.h>
#include <testsupport/WaitUntil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;
namespace fx = zel::installer::fixtures;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);
const QString kPlayer = QString::fromLatin1(kPlayerUpid);
const auto kFullProductId = zel::commons::DownloadID::fromString("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
const auto kPlayerId = zel::commons::DownloadID::fromString("c3d4e5f6-a7b8-4c9d-8e1f-2a3b4c5d6e7f");
const std::string kFullProductFile = "grainfield/Grainfield_2_1_0_14.zip";

// The machine value the sample products' setup programs write, "(none)" when absent.
std::string machineValue(const std::string& product, const std::string& name)
{
    zel::os::RegValue value;
    const zel::os::RegKeyPath key{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64,
        "Software\\Velmora\\" + product};
    if (zel::os::regQueryValue(key, name, value) != zel::os::RegError::Success)
        return "(none)";
    return zel::os::regStringFromBytes(value.data);
}

bool ranSilently(const std::vector<std::string>& argv)
{
    return std::find(argv.begin(), argv.end(), "/s") != argv.end();
}

// The files of that name on the machine: below the system root and the user's home (where the
// download folder is), the service's own folder aside.
std::vector<std::filesystem::path> filesNamed(const std::string& name, const zel::devservice::DevService& service)
{
    std::vector<std::filesystem::path> found;
    const std::filesystem::path served = std::filesystem::weakly_canonical(service.filesFolder());
    for (const std::string& top : {zel::os::systemRoot(), std::string(std::getenv("HOME"))}) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error)) {
            // A running client's files come and go while walked (the database's journal): one
            // gone in between is skipped, not thrown at the caller.
            std::error_code gone;
            const std::filesystem::path path = std::filesystem::weakly_canonical(it->path(), gone);
            if (gone)
                continue;
            if (path == served)
                it.disable_recursion_pending();
            else if (it->path().filename() == name)
                found.push_back(it->path());
        }
    }
    return found;
}

// What the orchestrator tells the user, as the log model receives it.
class ToldMessages {
public:
    explicit ToldMessages(DeploymentOrchestrator& orchestrator)
    {
        QObject::connect(
            &orchestrator, &DeploymentOrchestrator::logStateChanged, &m_context,
            [this](const LogMessage& message) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages.push_back(message);
            },
            Qt::DirectConnection);
    }
    std::optional<LogMessage> titled(const QString& title) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const LogMessage& message : m_messages)
            if (message.title == title)
                return message;
        return std::nullopt;
    }
    QStringList titles() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList out;
        for (const LogMessage& message : m_messages)
            out << message.title;
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogMessage> m_messages;
    // Last, so that it goes first: no message arrives once the list is gone.
    QObject m_context;
};

// Signs in, deploys the full product from the full-products list and waits until the user is
// told `title` with a description that starts with `description`, and the row shows `status`.
void deployFullProductUntilItFails(HeadlessClient& client, const ToldMessages& told, const QString& title,
    const QString& description, int status)
{
    ASSERT_TRUE(client.signIn());
    ASSERT_TRUE(client.waitForRow(client.app().fullProductsModel(), kFullProduct, DownloadListModel::UnknownStatus));
    client.deploy(kFullProductId);
    ASSERT_TRUE(client.waitFor([&] { return told.titled(title).has_value(); })) << told.titles().join(", ").toStdString();
    EXPECT_TRUE(told.titled(title)->description.startsWith(description)) << told.titled(title)->description.toStdString();
    const auto row = client.waitForRow(client.app().fullProductsModel(), kFullProduct, status);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, status);
}

// The deployment driver on this test's system root and settings, in a process of its own.
pid_t startDriver(const zel::devservice::DevService& service)
{
    const std::string port = std::to_string(service.port());
    const std::string notifications = service.notificationUrl();
    std::vector<const char*> args{ORVANE_DEPLOYMENT_DRIVER, port.c_str(), notifications.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, ORVANE_DEPLOYMENT_DRIVER, nullptr, nullptr, const_cast<char* const*>(args.data()), environ) != 0)
        return -1;
    return child;
}

// The driver's exit code, or -1 when it did not end by itself in time (it is killed then).
int waitForDriver(pid_t child, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a process still watches the given one (aria2c, started to stop with its client).
bool watched(pid_t client)
{
    const std::string mark = "--stop-with-process=" + std::to_string(client);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

using zel::test::waitUntil;

} // namespace

TEST_F(DeploymentEndToEnd, ThePlayerInstallsFromItsDiskImageAttachedAndDetachedThroughTheLayer)
{
    HeadlessClient client(*service);
    ToldMessages told(client.app().deploymentOrchestrator());
    ASSERT_TRUE(client.signIn());
    ASSERT_TRUE(client.waitFor([&] { return client.app().productDownloads().download(kPlayerId)->downloadId == kPlayerId; }));
    client.deploy(kPlayerId);

    const DownloadListModel& installedList = client.app().installedProductsModel();
    ASSERT_TRUE(client.waitFor([&] {
        const auto listed = HeadlessClient::row(installedList, kPlayer);
        return listed && listed->installedVersion == "1.3.0";
    })) << told.titles().join(", ").toStdString();
    EXPECT_EQ(machineValue("Lowtide Player", "Version"), "1.3.0");
    EXPECT_FALSE(told.titled("Install failed"));

    // The setup program ran once, silently, from the image's drive: the layer's folder of an
    // attached image.
    const auto runs = setupRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ranSilently(runs[0]));
    const std::string program = runs[0].at(0);
    const std::string mounts = zel::os::systemRoot() + "/mounts/";
    EXPECT_EQ(program.rfind(mounts, 0), 0u) << program;
    // Detached again: no image drive left, nor its folder.
    for (const zel::os::VolumeRecord& volume : zel::os::listVolumes())
        EXPECT_NE(volume.productId.rfind("Virtual DVD-ROM", 0), 0u) << volume.volumeName;
    EXPECT_TRUE(!std::filesystem::exists(mounts) || std::filesystem::is_empty(mounts));
}

TEST_F(DeploymentEndToEnd, ACorruptedDownloadFailsAndInstallsNothing)
{
    zel::devservice::DevService::Options options;
    options.corruptedFile = kFullProductFile;
    service = startSampleService(options);
    HeadlessClient client(*service);
    ToldMessages told(client.app().deploymentOrchestrator());
    deployFullProductUntilItFails(client, told, "Download failed", "Downloading Grainfield failed: ",
        DownloadListModel::FullProductDownloadFailedStatus);
    if (HasFatalFailure())
        return;
    // The file went out from its start, with the one bad byte.
    const auto requests = service->files().requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.path == "/" + kFullProductFile && request.rangeStart.value_or(0) == 0
            && (request.status == 200 || request.status == 206);
    }));

    // No setup program started, nothing installed, no damaged file left to install later.
    EXPECT_TRUE(setupRuns().empty());
    EXPECT_EQ(machineValue("Grainfield", "Version"), "(none)");
    EXPECT_FALSE(HeadlessClient::row(client.app().installedProductsModel(), kFullProduct));
    EXPECT_FALSE(told.titled("Install successful"));
    EXPECT_TRUE(filesNamed("Grainfield_2_1_0_14.zip", *service).empty());
}

TEST_F(DeploymentEndToEnd, ACrashingSetupFailsTheInstallAndLeavesTheProductNotInstalled)
{
    // The served full product's setup program ends by a crash after it has started.
    zel::test::TempDir files;
    std::filesystem::create_directories(files.file("grainfield"));
    ASSERT_TRUE(fx::writeZip(files.file(kFullProductFile),
        {fx::ArchiveEntry("Setup.exe", fx::standinBytes()),
            fx::ArchiveEntry("standin.json", R"({"crash": true, "log": "C:\\standin.log"})")}));
    zel::devservice::DevService::Options options;
    options.filesFolder = files.path();
    service = startSampleService(options);
    HeadlessClient client(*service);
    ToldMessages told(client.app().deploymentOrchestrator());
    deployFullProductUntilItFails(client, told, "Install failed", "Installing Grainfield failed: ",
        DownloadListModel::FullProductInstallFailedStatus);
    if (HasFatalFailure())
        return;

    // It did run, silently, and crashed: the product is not installed and not listed as installed.
    const auto runs = setupRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ranSilently(runs[0]));
    EXPECT_EQ(machineValue("Grainfield", "Version"), "(none)");
    EXPECT_FALSE(HeadlessClient::row(client.app().installedProductsModel(), kFullProduct));
    EXPECT_FALSE(told.titled("Install successful"));
}

// The client is killed while aria2c fetches the full product; the next client on the same machine
// asks the service for the rest only, then checks and installs the product.
TEST_F(DeploymentEndToEnd, AClientKilledDuringTheDownloadResumesItFromWhereItStoppedAndInstalls)
{
    zel::test::TempDir scratch;
    zel::devservice::DevService::Options options;
    // Slow enough that the kill lands in the middle of the body.
    options.filesRateLimit = 256 * 1024;
    options.filesRequestLog = scratch.file("files.log");
    service = startSampleService(options);
    const std::uint64_t size = std::filesystem::file_size(service->filesFolder() + "/" + kFullProductFile);

    const pid_t first = startDriver(*service);
    ASSERT_GT(first, 0);
    std::filesystem::path partial;
    const bool partway = waitUntil([&] {
        const auto found = filesNamed("Grainfield_2_1_0_14.zip.aria2", *service);
        if (found.empty())
            return false;
        partial = found.front().parent_path() / "Grainfield_2_1_0_14.zip";
        std::error_code error;
        return std::filesystem::file_size(partial, error) >= 256 * 1024 && !error;
    },
        std::chrono::seconds(60));
    ::kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(partway) << "the first client's download did not get under way";
    ASSERT_TRUE(WIFSIGNALED(status));
    // Its aria2c sees it gone and ends, keeping what it has.
    ASSERT_TRUE(waitUntil([&] { return !watched(first); }, std::chrono::seconds(10)));
    const std::uint64_t stoppedAt = std::filesystem::file_size(partial);
    ASSERT_LT(stoppedAt, size);
    EXPECT_TRUE(setupRuns().empty());

    service->files().setRateLimit(0);
    const pid_t second = startDriver(*service);
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitForDriver(second, std::chrono::seconds(120)), 0);

    // The service's log: the file from its start, then only the rest, from where the first client
    // stopped. aria2c keeps what it wrote in whole blocks of 16 KiB: the rest starts at the last
    // whole one.
    std::vector<std::string> fetches;
    for (const std::string& line : fx::logLines(options.filesRequestLog))
        if (line.rfind("GET /" + kFullProductFile + " ", 0) == 0)
            fetches.push_back(line);
    const std::string prefix = "GET /" + kFullProductFile + " 206 bytes=";
    const std::string last = "-" + std::to_string(size - 1);
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[0], prefix + "0" + last);
    ASSERT_EQ(fetches[1].rfind(prefix, 0), 0u) << fetches[1];
    const std::uint64_t resumedAt = std::stoull(fetches[1].substr(prefix.size()));
    EXPECT_EQ(fetches[1], prefix + std::to_string(resumedAt) + last);
    EXPECT_EQ(resumedAt % (16 * 1024), 0u);
    EXPECT_LE(resumedAt, stoppedAt);
    EXPECT_GT(resumedAt + 16 * 1024, stoppedAt);

    const auto runs = setupRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ranSilently(runs[0]));
    EXPECT_EQ(machineValue("Grainfield", "Version"), "2.1.0.14");
}
