// The stand-in setup program. Its behaviour is JSON, read from "standin.json" beside it or, for a bare
// setup program, from a block appended to its own executable after the marker line below:
//   exitCode     0-255
//   sleepMs      how long to run before ending
//   crash        true: ends by SIGSEGV
//   log          Windows path of the log (default: "standin.log" beside it); one JSON line a run
//   lock         Windows path of the lock file held while running (default: "standin.lock" beside it)
//   installRoot  {"key": ..., "value": ...}: files go below the folder this machine-hive value names
//                (an update) instead of below TARGETDIR
//   folders      ["Sub\\Folder", ...] below the install root
//   files        [{"path": "Bin\\App.exe", "version": "1.2.3.4"} | {"path": ..., "content": ...}]
//   registry     [{"key": ..., "name": ..., "string": ...} | {"key": ..., "name": ..., "dword": n}]
//                in the machine hive (64-bit view); "[TARGETDIR]" in a string is replaced by TARGETDIR
#include <oslayer/FileHandle.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>
#include <oslayer/Process.h>
#include <oslayer/Registry.h>
#include <testsupport/PeWriter.h>
#include <testsupport/TempDir.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const char* const kMarker = "\n#ORVANE-STANDIN-BEHAVIOUR\n";

std::string readWhole(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string folderOf(const std::string& path, char separator)
{
    const std::size_t at = path.rfind(separator);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

nlohmann::json behaviourOf(const std::string& selfHost)
{
    const std::string beside = folderOf(selfHost, '/') + "/standin.json";
    std::string text = readWhole(beside);
    if (text.empty()) {
        const std::string self = readWhole(selfHost);
        const std::size_t at = self.rfind(kMarker);
        if (at != std::string::npos)
            text = self.substr(at + std::char_traits<char>::length(kMarker));
    }
    if (text.empty())
        return nlohmann::json::object();
    return nlohmann::json::parse(text, nullptr, false);
}

std::string propertyOf(int argc, char** argv, const std::string& name)
{
    const std::string prefix = name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(prefix, 0) == 0)
            return argument.substr(prefix.size());
    }
    return {};
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string joined(std::string folder, const std::string& relative)
{
    if (!folder.empty() && folder.back() != '\\')
        folder.push_back('\\');
    return folder + relative;
}

bool writeFileAt(const std::string& windowsPath, const nlohmann::json& file)
{
    const auto host = zel::os::toHostPath(windowsPath);
    if (!host)
        return false;
    if (file.contains("version")) {
        unsigned v[4] = {0, 0, 0, 0};
        std::sscanf(file["version"].get<std::string>().c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
        return zel::test::writePeFile(*host, {static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2]), static_cast<std::uint16_t>(v[3])});
    }
    return zel::test::writeFile(*host, file.value("content", std::string()));
}

std::string installRootOf(const nlohmann::json& behaviour, const std::string& targetDir)
{
    if (!behaviour.contains("installRoot"))
        return targetDir;
    const auto& root = behaviour["installRoot"];
    zel::os::RegValue value;
    const zel::os::RegKeyPath key{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64,
        root.value("key", std::string())};
    if (zel::os::regQueryValue(key, root.value("value", std::string()), value) != zel::os::RegError::Success)
        return {};
    return zel::os::regStringFromBytes(value.data);
}

// "[TARGETDIR]" in a string value stands for the folder the setup program was given, so a product
// can record where it went.
void writeRegistry(const nlohmann::json& entries, const std::string& targetDir)
{
    for (const auto& entry : entries) {
        const zel::os::RegKeyPath key{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64,
            entry.value("key", std::string())};
        zel::os::regCreateKey(key);
        zel::os::RegValue value;
        if (entry.contains("dword")) {
            value.type = zel::os::RegType::Dword;
            value.data = zel::os::regDwordBytes(entry["dword"].get<std::uint32_t>());
        } else {
            value.type = zel::os::RegType::String;
            std::string text = entry.value("string", std::string());
            const std::string placeholder = "[TARGETDIR]";
            for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
                text.replace(at, placeholder.size(), targetDir), at += targetDir.size();
            value.data = zel::os::regStringBytes(text);
        }
        zel::os::regSetValue(key, entry.value("name", std::string()), value);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t started = nowMs();
    const std::string selfHost = zel::os::executableHostPath();
    const std::string selfFolder = zel::os::fromHostPath(folderOf(selfHost, '/'));
    const nlohmann::json behaviour = behaviourOf(selfHost);
    if (behaviour.is_discarded())
        return 254;

    // Held while running: a second setup program running at the same time shows as "overlapped".
    const auto lockHost = zel::os::toHostPath(behaviour.value("lock", joined(selfFolder, "standin.lock")));
    zel::os::FileHandle lock;
    bool overlapped = false;
    if (lockHost && lock.open(*lockHost, zel::os::FileHandle::Access::WriteTruncate) && !lock.lockExclusive(false)) {
        overlapped = true;
        lock.lockExclusive(true);
    }

    nlohmann::json record;
    record["argv"] = std::vector<std::string>(argv, argv + argc);
    const char* tmp = std::getenv("TMP");
    record["TMP"] = tmp ? nlohmann::json(tmp) : nlohmann::json();
    record["cwd"] = zel::os::currentDirectory();
    record["start"] = started;
    record["overlapped"] = overlapped;

    const std::string targetDir = propertyOf(argc, argv, "TARGETDIR");
    const std::string root = installRootOf(behaviour, targetDir);
    if (!root.empty()) {
        for (const auto& folder : behaviour.value("folders", nlohmann::json::array()))
            zel::os::createFolderPath(joined(root, folder.get<std::string>()));
        for (const auto& file : behaviour.value("files", nlohmann::json::array()))
            writeFileAt(joined(root, file.value("path", std::string())), file);
    }
    writeRegistry(behaviour.value("registry", nlohmann::json::array()), targetDir);

    const int sleepMs = behaviour.value("sleepMs", 0);
    if (sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));

    record["end"] = nowMs();
    const auto logHost = zel::os::toHostPath(behaviour.value("log", joined(selfFolder, "standin.log")));
    if (logHost) {
        std::ofstream log(*logHost, std::ios::app);
        log << record.dump() << '\n';
    }
    if (behaviour.value("crash", false)) {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    return behaviour.value("exitCode", 0);
}
