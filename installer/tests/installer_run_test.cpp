/*
 * Runs whole installations with real child processes. Each test places a small setup program below
 * the fixture's C: folder, describes its behaviour in JSON, lets Installer run it, and then checks
 * the result, the files it wrote and its log. record() supplies the usual configuration,
 * bareSetup() the program and runs() the parsed log. The programs of a test share C:\log.txt, one
 * line per run, so the number of lines tells how many processes really started.
 */
#include "Fixtures.h"
#include "installer/Installer.h"

#include <oslayer/Registry.h>
#include <testsupport/PeWriter.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace zel::installer;
using namespace zel::installer::fixtures;

namespace {

// lstat does not follow links, so even a dangling link left behind counts as existing.
bool exists(const std::string& host)
{
    struct stat info {};
    return ::lstat(host.c_str(), &info) == 0;
}

InstallerConfiguration record(const std::string& artifact)
{
    InstallerConfiguration c;
    c.silent = true;
    c.installerPath = windowsC(artifact);
    c.targetDirectory = L"C:\\Program Files\\Velmora\\Foo";
    c.contentDirectory = L"C:\\Content";
    c.tempDirectory = windowsC("tmp");
    c.productName = "Foo";
    c.components[2] = {L"C:\\VST", true};
    // Not selected, but its folder must still be passed, followed by a FALSE flag.
    c.components[9] = {L"C:\\VST64", false};
    hostC("tmp/x");
    return c;
}

// A bare setup program whose behaviour is appended to it; its log lands at C:\log.txt.
void bareSetup(const std::string& relative, const std::string& behaviour)
{
    // Replaces the opening brace, so the behaviour must start with one and hold at least one
    // member: {"exitCode": 0} becomes {"log": "C:\\log.txt", "exitCode": 0}.
    const std::string withLog = "{\"log\": \"C:\\\\log.txt\", " + behaviour.substr(1);
    ASSERT_TRUE(writeDownloaded(hostC(relative), standinWithBehaviour(withLog)));
}

// One JSON object for each line of the log. Tests that expect no start rely on an absent log
// giving an empty result.
std::vector<nlohmann::json> runs()
{
    std::vector<nlohmann::json> out;
    for (const std::string& line : logLines(hostC("log.txt")))
        out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(InstallerRun, ZipSetupGetsItsArgumentsTempAndWritesBelowTargetDir)
{
    const std::string behaviour = R"({"log": "C:\\log.txt", "exitCode": 0,
        "folders": ["Presets"], "files": [{"path": "Bin\\Foo.exe", "version": "4.2.0.1"}, {"path": "readme.txt", "content": "hi"}],
        "registry": [{"key": "Software\\Velmora\\Foo", "name": "InstallDir", "string": "C:\\Program Files\\Velmora\\Foo"}]})";
    const std::string zipHost = hostC("dl/Foo.zip");
    // The behaviour lies beside the program as standin.json here, so the run also depends on the
    // archive being unpacked with its neighbouring files.
    ASSERT_TRUE(writeZip(zipHost, {{"Foo/", "", "", true}, {"Foo/Setup.exe", standinBytes()}, {"Foo/standin.json", behaviour}}));

    std::vector<float> progress;
    InstallerConfiguration c = record("dl/Foo.zip");
    c.progress = [&progress](float value) { progress.push_back(value); };
    auto installer = Installer::create(c);
    EXPECT_EQ(installer->configuration().artifactKind, ArtifactKind::Zip);
    const InstallResult result = installer->install();
    EXPECT_EQ(result.succeeded, 1);
    EXPECT_EQ(result.restartState, 0);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));

    const auto log = runs();
    ASSERT_EQ(log.size(), 1u);
    const std::vector<std::string> argv = log[0]["argv"];
    ASSERT_FALSE(argv.empty());
    // Foo appears twice: the first is the staging folder named after Foo.zip, the second the
    // folder inside the archive.
    EXPECT_EQ(argv[0], hostC("tmp/Foo/Foo/Setup.exe"));
    // These are the arguments as the child received them: the quotes are gone, the closing
    // backslashes are kept, and the path with a space is still one argument.
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()),
        (std::vector<std::string>{"/s", "VSTDIR32=C:\\VST\\", "VST_COMPONENT_SELECTED=TRUE", "VSTDIR64=C:\\VST64\\",
            "VST_COMPONENT_SELECTED=FALSE", "TARGETDIR=C:\\Program Files\\Velmora\\Foo\\",
            "CONTENTDIR=C:\\Content\\Foo\\", "PRAXIDE_COMPONENT_SELECTED=FALSE"}));
    EXPECT_EQ(log[0]["TMP"], "C:\\tmp");
    EXPECT_FALSE(log[0]["overlapped"].get<bool>());

    EXPECT_TRUE(exists(hostC("Program Files/Velmora/Foo/Presets")));
    EXPECT_EQ(zel::test::readFile(hostC("Program Files/Velmora/Foo/Bin/Foo.exe")),
        [] { auto b = zel::test::makePeFile({4, 2, 0, 1}); return std::string(b.begin(), b.end()); }());
    zel::os::RegValue value;
    EXPECT_EQ(zel::os::regQueryValue({zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, "Software\\Velmora\\Foo"},
                  "InstallDir", value),
        zel::os::RegError::Success);

    // The staging folder goes away with the installer object, so the object has to be destroyed
    // before the check.
    installer.reset();
    EXPECT_FALSE(exists(hostC("tmp/Foo"))); // the staging is undone
    EXPECT_TRUE(exists(zipHost)); // deleting the download is the caller's business
}

TEST(InstallerRun, RealExitCodesAndSignals)
{
    // A POSIX exit status holds 0 to 255, so larger codes such as 1603 cannot be produced by a
    // real child here. A crash ends by a signal instead and gives 13 for one type and 25 for the
    // other.
    const struct {
        InstallerType type;
        const char* behaviour;
        std::int32_t error; // 0: succeeded
        std::int32_t restart;
    } cases[] = {
        {InstallerType::InstallAwareExe, R"({"exitCode": 0})", 0, 0},
        {InstallerType::InstallAwareExe, R"({"exitCode": 110})", 0, 1},
        {InstallerType::InstallAwareExe, R"({"exitCode": 1})", 25, 0},
        {InstallerType::InstallAwareExe, R"({"exitCode": 15})", 13, 0},
        {InstallerType::InstallAwareExe, R"({"exitCode": 203})", 4, 0},
        {InstallerType::InstallAwareExe, R"({"exitCode": 220})", 17, 0},
        {InstallerType::InstallAwareExe, R"({"exitCode": 255})", 0, 0},
        {InstallerType::InstallAwareExe, R"({"crash": true})", 13, 0},
        {InstallerType::Wix, R"({"exitCode": 0})", 0, 0},
        {InstallerType::Wix, R"({"exitCode": 2})", 2, 0},
        {InstallerType::Wix, R"({"exitCode": 112})", 7, 0},
        {InstallerType::Wix, R"({"exitCode": 255})", 25, 0},
        {InstallerType::Wix, R"({"crash": true})", 25, 0},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Every round has its own folder, such as dl/0/Setup.exe and dl/8/setup.wix, so no program
        // replaces an earlier one.
        const std::string name = "dl/" + std::to_string(round++) + (c.type == InstallerType::Wix ? "/setup.wix" : "/Setup.exe");
        bareSetup(name, c.behaviour);
        InstallerConfiguration config = record(name);
        // Kind and type are preset, so the outcome does not depend on detection by extension.
        config.artifactKind = ArtifactKind::File;
        config.installerType = c.type;
        try {
            const InstallResult result = Installer::create(config)->install();
            EXPECT_EQ(c.error, 0) << c.behaviour;
            EXPECT_EQ(result.succeeded, 1);
            EXPECT_EQ(result.restartState, c.restart) << c.behaviour;
        } catch (const Exception& error) {
            // This also catches an unexpected throw, since a case meant to succeed has error 0 and
            // no such code is thrown.
            EXPECT_EQ(error.code, c.error) << c.behaviour;
        }
    }
    // All 13 programs must have logged, the crashing ones included; otherwise an error could come
    // from a failed start.
    EXPECT_EQ(runs().size(), std::size(cases));
}

TEST(InstallerRun, CrashUndoesStagingAndTheNextInstallationRuns)
{
    ASSERT_TRUE(writeZip(hostC("dl/Crash.zip"),
        {{"Setup.exe", standinBytes()}, {"standin.json", R"({"log": "C:\\log.txt", "crash": true})"}}));
    ASSERT_TRUE(writeZip(hostC("dl/Fine.zip"),
        {{"Setup.exe", standinBytes()}, {"standin.json", R"({"log": "C:\\log.txt"})"}}));
    {
        // The inner block ends the installer's life, and with it the staging, before the check
        // below.
        auto installer = Installer::create(record("dl/Crash.zip"));
        try {
            installer->install();
            ADD_FAILURE();
        } catch (const Exception& error) {
            EXPECT_EQ(error.code, 13);
        }
    }
    EXPECT_FALSE(exists(hostC("tmp/Crash")));
    // The temporary installer is destroyed at the end of this statement, so its staging can be
    // checked on the next line.
    EXPECT_EQ(Installer::create(record("dl/Fine.zip"))->install().succeeded, 1);
    EXPECT_FALSE(exists(hostC("tmp/Fine")));
    EXPECT_EQ(runs().size(), 2u);
}

TEST(InstallerRun, TmpIsTheChildsOnly)
{
    ::setenv("TMP", "ours", 1);
    std::atomic<bool> running{true};
    std::atomic<bool> changed{false};
    // Reads TMP all the while, because a value that is changed for the start and then restored
    // would not show in a check made afterwards. This thread alone writes changed, and the test
    // reads it after the join.
    std::thread reader([&] {
        while (running) {
            const char* value = std::getenv("TMP");
            changed = changed || !value || std::string(value) != "ours";
        }
    });
    bareSetup("dl/Setup.exe", R"({"exitCode": 0})");
    for (int i = 0; i < 3; ++i)
        Installer::create(record("dl/Setup.exe"))->install();
    running = false;
    reader.join();
    EXPECT_FALSE(changed);
    for (const auto& run : runs())
        EXPECT_EQ(run["TMP"], "C:\\tmp");
    EXPECT_STREQ(std::getenv("TMP"), "ours");
    ::unsetenv("TMP");
}

TEST(InstallerRun, FailuresBeforeAndAtTheStart)
{
    // Not a program: the start itself fails, with the error number.
    ASSERT_TRUE(writeDownloaded(hostC("dl/Broken.exe"), "not a program at all"));
    try {
        Installer::create(record("dl/Broken.exe"))->install();
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.detail, "8"); // ENOEXEC
    }

    bareSetup("dl/Setup.exe", R"({"exitCode": 0})");
    InstallerConfiguration quoted = record("dl/Setup.exe");
    quoted.targetDirectory = L"C:\\X\" /evil \"";
    try {
        Installer::create(quoted)->install();
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 1);
    }
    // Neither failure above may leave a log line; the refused configuration pointed at a program
    // that would have written one.
    EXPECT_TRUE(runs().empty());

    // The file exists while the installer is created and is removed afterwards, so the error has
    // to come from install() itself.
    auto missing = Installer::create(record("dl/Setup.exe"));
    ASSERT_EQ(::unlink(hostC("dl/Setup.exe").c_str()), 0);
    try {
        missing->install();
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 2);
        EXPECT_EQ(error.detail, "");
    }

    bareSetup("dl/Again.exe", R"({"exitCode": 0})");
    // An installer object can run once. The second call gives code 20, and the single log line
    // shows that it did not start the program again.
    auto twice = Installer::create(record("dl/Again.exe"));
    EXPECT_EQ(twice->install().succeeded, 1);
    try {
        twice->install();
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 20);
    }
    EXPECT_EQ(runs().size(), 1u);

    // A .pkg is recognised by its extension, but installing it still ends with code 1.
    InstallerConfiguration noBackend = record("dl/p.pkg");
    ASSERT_TRUE(writeDownloaded(hostC("dl/p.pkg"), "x"));
    try {
        Installer::create(noBackend)->install();
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.code, 1);
    }
}

TEST(InstallerRun, RestartListAndUpdateBelowARegistryFolder)
{
    // An update writes below the folder that a registry value names, whatever TARGETDIR says.
    zel::os::RegKeyPath key{zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, "Software\\Velmora\\Arcwood Grand"};
    ASSERT_EQ(zel::os::regCreateKey(key), 0);
    ASSERT_EQ(zel::os::regSetValue(key, "InstallDir", {zel::os::RegType::String, zel::os::regStringBytes("C:\\Apps\\Arcwood")}), 0);
    bareSetup("dl/Setup.exe", R"({"installRoot": {"key": "Software\\Velmora\\Arcwood Grand", "value": "InstallDir"},
                                 "files": [{"path": "Arcwood.exe", "version": "2.0.0.7"}]})");
    InstallerConfiguration c = record("dl/Setup.exe");
    c.productName = "Arcwood Grand";
    const InstallResult result = Installer::create(c)->install();
    EXPECT_EQ(result.succeeded, 1);
    // The behaviour sets no exit code that asks for a restart, so this 1 comes from the product
    // name being on the restart list.
    EXPECT_EQ(result.restartState, 1);
    EXPECT_TRUE(exists(hostC("Apps/Arcwood/Arcwood.exe")));
}

} // namespace
