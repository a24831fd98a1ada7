/*
 * Checks the installer's decisions without starting a process: the command lines of two backends,
 * the meaning of exit codes, the error texts, detection by extension and the restart list.
 * FakeExecutor takes the place of the process start, recording each command line and answering
 * with a chosen exit code, so a test can read what would have run or prove that nothing did. Most
 * command line tests copy usualRecord() and alter a field or two, so a change there shifts the
 * expected texts of several tests. The exit code tests feed tables to checkMap(), which gives each
 * code a fresh backend.
 */
#include "installer/Exception.h"
#include "installer/Installer.h"
#include "installer/util/ArtifactInstaller.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zel::installer;
using namespace zel::installer::util;

namespace {

// Answers any 32-bit exit code and keeps what it was asked to run.
class FakeExecutor : public CommandExecutorDefault {
public:
    explicit FakeExecutor(std::uint32_t code = 0)
        : code(code) {}
    // Copies tempPath at the moment of the run, so temps shows whether the backend had set it in
    // time.
    std::uint32_t execute(const std::wstring& commandLine) override
    {
        lines.push_back(commandLine);
        temps.push_back(tempPath);
        return code;
    }
    std::uint32_t code;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> temps;
};

// The values are chosen to show conversions: component 3 has no folder, and the folder of
// component 9 uses a forward slash that must come out as a backslash.
InstallerConfiguration usualRecord()
{
    InstallerConfiguration c;
    c.silent = true;
    c.components[2] = {L"C:\\VST32", true};
    c.components[3] = {L"", true};
    c.components[9] = {L"C:/VST64", true};
    c.targetDirectory = L"C:\\Program Files\\Foo";
    c.contentDirectory = L"D:\\Content";
    c.productName = "Foo";
    c.tempDirectory = L"C:\\Temp";
    return c;
}

// Builds the line without calling install(), for tests that compare nothing but the text.
std::wstring installAwareLine(const InstallerConfiguration& c)
{
    FakeExecutor executor;
    InstallAwareExeInstaller backend(c, &executor);
    return backend.commandLine(L"C:\\dl\\Setup.exe");
}

TEST(CommandLine, FormatProperty)
{
    // A property starts with its own space, so properties can simply be joined. Slashes become
    // backslashes and a closing backslash is added where it is missing, not doubled where it is
    // present. An empty value stays empty, since a lone backslash would name a root folder.
    EXPECT_EQ(formatProperty(L"TARGETDIR", L"C:/Program Files/X"), L" TARGETDIR=\"C:\\Program Files\\X\\\"");
    EXPECT_EQ(formatProperty(L"TARGETDIR", L"C:\\X\\"), L" TARGETDIR=\"C:\\X\\\"");
    EXPECT_EQ(formatProperty(L"VSTDIR32", L""), L" VSTDIR32=\"\"");
}

TEST(CommandLine, InstallAwareUsualRecordInOrder)
{
    // VST_COMPONENT_SELECTED appears twice on purpose, once after the folder of component 2 and
    // once after that of component 9, so the order carries meaning. Component 3 has no folder and
    // gives just its flag. The product name is added to the content folder but not to the target
    // folder.
    EXPECT_EQ(installAwareLine(usualRecord()),
        L"\"C:\\dl\\Setup.exe\" /s VSTDIR32=\"C:\\VST32\\\" VST_COMPONENT_SELECTED=TRUE"
        L" RTAS_COMPONENT_SELECTED=TRUE VSTDIR64=\"C:\\VST64\\\" VST_COMPONENT_SELECTED=TRUE"
        L" TARGETDIR=\"C:\\Program Files\\Foo\\\" CONTENTDIR=\"D:\\Content\\Foo\\\""
        L" PRAXIDE_COMPONENT_SELECTED=FALSE");
}

TEST(CommandLine, RecordVariants)
{
    InstallerConfiguration defaults = usualRecord();
    // Installer defaults drop the components and both folders, but the silent switch and the
    // Praxide flag remain.
    defaults.useInstallerDefaults = true;
    EXPECT_EQ(installAwareLine(defaults), L"\"C:\\dl\\Setup.exe\" /s PRAXIDE_COMPONENT_SELECTED=FALSE");

    InstallerConfiguration loud = usualRecord();
    // Without silent mode both backends pass nothing but the quoted program path, even though the
    // record still holds folders and components.
    loud.silent = false;
    EXPECT_EQ(installAwareLine(loud), L"\"C:\\dl\\Setup.exe\"");
    FakeExecutor executor;
    EXPECT_EQ(WixInstaller(loud, &executor).commandLine(L"C:\\s.wix"), L"\"C:\\s.wix\"");

    InstallerConfiguration praxide = usualRecord();
    praxide.installPraxide = true;
    // With installPraxide set, the closing PRAXIDE_COMPONENT_SELECTED=FALSE of the earlier lines
    // must be gone. The cleared content folder leaves CONTENTDIR out altogether instead of passing
    // an empty value.
    praxide.components = {{0, {L"", false}}, {10, {L"", true}}, {11, {L"", false}}};
    praxide.contentDirectory.clear();
    EXPECT_EQ(installAwareLine(praxide),
        L"\"C:\\dl\\Setup.exe\" /s STANDALONE_COMPONENT_SELECTED=FALSE PRAXIDE_COMPONENT_SELECTED=TRUE"
        L" CONTROLLER_EDITOR_COMPONENT_SELECTED=FALSE TARGETDIR=\"C:\\Program Files\\Foo\\\"");

    // The same record gives this backend /quiet instead of /s, and no component properties at all.
    EXPECT_EQ(WixInstaller(usualRecord(), &executor).commandLine(L"C:\\s.wix"),
        L"\"C:\\s.wix\" /quiet TARGETDIR=\"C:\\Program Files\\Foo\\\" CONTENTDIR=\"D:\\Content\\Foo\\\"");
}

TEST(CommandLine, ComponentWithoutPropertyFailsBeforeAnythingRuns)
{
    // None of these component numbers has a property. The record keeps its valid components 2, 3
    // and 9, which shows that one unmapped entry stops the whole installation rather than being
    // left out of the line.
    for (const std::uint32_t type : {5u, 6u, 7u, 12u, 99u}) {
        InstallerConfiguration c = usualRecord();
        c.components[type] = {L"", true};
        FakeExecutor executor;
        InstallAwareExeInstaller backend(c, &executor);
        try {
            backend.install(L"C:\\dl\\Setup.exe");
            ADD_FAILURE() << type;
        } catch (const Exception& error) {
            EXPECT_EQ(error.code, 25);
            EXPECT_EQ(error.detail, "");
        }
        EXPECT_TRUE(executor.lines.empty());
    }
}

TEST(CommandLine, OutsideTextCannotChangeTheCommandLine)
{
    // True when both backends throw code 1 and neither has run anything. They share one executor,
    // so a single recorded line is enough to fail. If one backend threw 1 and the other 25, codes
    // would be 1 and the result false.
    const auto refused = [](InstallerConfiguration c, const std::wstring& path) {
        FakeExecutor executor;
        WixInstaller wix(c, &executor);
        InstallAwareExeInstaller ia(c, &executor);
        int codes = 0;
        for (ArtifactInstaller* backend : {static_cast<ArtifactInstaller*>(&wix), static_cast<ArtifactInstaller*>(&ia)}) {
            try {
                backend->install(path);
            } catch (const Exception& error) {
                codes += error.code == 1;
            }
        }
        return codes == 2 && executor.lines.empty();
    };
    InstallerConfiguration quote = usualRecord();
    // The inner quote would close the TARGETDIR value early and turn /evil into an argument of its
    // own.
    quote.targetDirectory = L"C:\\X\" /evil \"";
    EXPECT_TRUE(refused(quote, L"C:\\dl\\Setup.exe"));
    InstallerConfiguration control = usualRecord();
    control.contentDirectory = std::wstring(L"D:\\a") + L'\n' + L"b";
    EXPECT_TRUE(refused(control, L"C:\\dl\\Setup.exe"));
    EXPECT_TRUE(refused(usualRecord(), L"C:\\dl\\Set\"up.exe"));
    // The zero is added as a separate character because a wide literal converted to a string ends
    // at its first zero, which would leave just "C:\dl\Set" to test.
    EXPECT_TRUE(refused(usualRecord(), std::wstring(L"C:\\dl\\Set") + L'\0' + L"up.exe"));
    // The product name becomes a folder below the content folder, so names that stay in place,
    // climb up, add a level or name a drive are refused. The last one holds a tab, between "Fo"
    // and "o", and stands for control characters.
    for (const char* name : {"..", ".", "a\\b", "a/b", "C:x", "Fo\to"}) {
        InstallerConfiguration c = usualRecord();
        c.productName = name;
        EXPECT_TRUE(refused(c, L"C:\\dl\\Setup.exe")) << name;
    }
    InstallerConfiguration fine = usualRecord();
    // Two dots inside a longer name are harmless to the path, so the check must compare the whole
    // name with ".." and not search for dots.
    fine.productName = "Foo..Bar 2";
    FakeExecutor executor;
    WixInstaller(fine, &executor).install(L"C:\\dl\\setup.wix");
    EXPECT_EQ(executor.lines.size(), 1u);
}

// Every exit code of a map: nullopt is success.
struct ExitCase {
    std::uint32_t exitCode;
    std::optional<std::int32_t> error;
    bool restart = false;
};

// A map function either marks the backend as succeeded or throws, and both outcomes are checked.
// The backend is new for each case because succeeded and restartRequired would otherwise carry
// over from the code before.
void checkMap(void (*map)(std::uint32_t, ArtifactInstaller&), const std::vector<ExitCase>& cases)
{
    for (const ExitCase& c : cases) {
        FakeExecutor executor;
        WixInstaller backend(InstallerConfiguration{}, &executor);
        try {
            map(c.exitCode, backend);
            EXPECT_FALSE(c.error) << c.exitCode;
            EXPECT_TRUE(backend.succeeded) << c.exitCode;
            EXPECT_EQ(backend.restartRequired, c.restart) << c.exitCode;
        } catch (const Exception& error) {
            // Has to be an ASSERT: the next line reads the optional, which is empty when a success
            // was expected. It also leaves checkMap(), so the cases after it are not tried.
            ASSERT_TRUE(c.error) << c.exitCode << " threw " << error.code;
            EXPECT_EQ(error.code, *c.error) << c.exitCode;
            EXPECT_FALSE(backend.succeeded);
        }
    }
}

TEST(ExitCodes, InstallAwareMap)
{
    std::vector<ExitCase> cases;
    // Lists the codes up to 300 that fail. The gaps are deliberate: 209 and 219 lie between
    // failing codes but count as success.
    const std::map<std::uint32_t, std::int32_t> errors{
        {1, 25}, {11, 13}, {15, 13}, {201, 21}, {202, 25}, {203, 4}, {204, 4}, {205, 11}, {206, 12},
        {207, 12}, {208, 3}, {210, 12}, {211, 3}, {212, 11}, {213, 25}, {214, 25}, {215, 25}, {216, 11},
        {217, 25}, {218, 12}, {220, 17}, {221, 17}, {222, 17}};
    // Going through the whole range also catches a code that fails without being listed. For
    // example, 219 is not found and expects success, 203 expects error 4, and 110 expects success
    // with a restart.
    for (std::uint32_t code = 0; code <= 300; ++code) {
        const auto found = errors.find(code);
        cases.push_back({code, found == errors.end() ? std::nullopt : std::optional<std::int32_t>(found->second),
            code == 110});
    }
    // Above 222 is success, but a crash is not: NTSTATUS codes and all from 0x80000000 on.
    for (const std::uint32_t code : {1223u, 3010u, 65535u, 0x7FFFFFFFu})
        cases.push_back({code, std::nullopt});
    // The border is tested from both sides: 0x7FFFFFFF above still succeeds, while 0x80000000 is
    // the first to give error 13.
    for (const std::uint32_t code : {0x80000000u, 0xC0000005u, 0xC0000409u, 0xFFFFFFFFu})
        cases.push_back({code, 13});
    checkMap(&mapInstallAwareExitCode, cases);
}

TEST(ExitCodes, WixMap)
{
    // Unlisted codes go the other way here: 4, 110 and 1223 give the unknown error 25, where the
    // other map counts them as success. 1641 and 3010 are the Windows Installer codes for a
    // success with a restart, yet the cases leave restart at false, so restartRequired must stay
    // unset.
    checkMap(&mapWixExitCode,
        {{0, std::nullopt}, {1641, std::nullopt}, {3010, std::nullopt}, {1, 25}, {1602, 25}, {2, 2}, {3, 2},
            {8, 7}, {112, 7}, {1603, 13}, {1620, 6}, {1633, 6}, {1638, 17}, {4, 25}, {110, 25}, {1223, 25},
            {0xC0000005u, 25}, {0xFFFFFFFFu, 25}});
}

TEST(ExitCodes, ProgressAndTempAroundTheRun)
{
    InstallerConfiguration c = usualRecord();
    std::vector<float> progress;
    // The callback holds a reference to the local vector, so progress has to outlive each backend
    // that uses this configuration.
    c.progress = [&progress](float value) { progress.push_back(value); };
    FakeExecutor ok(0);
    WixInstaller(c, &ok).install(L"C:\\s.wix");
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));
    // The configured temp folder must have reached the executor by the time the run started.
    EXPECT_EQ(ok.temps, (std::vector<std::wstring>{L"C:\\Temp"}));

    progress.clear();
    FakeExecutor failing(1603);
    // Exit code 1603 becomes an exception after the run, so the starting 0 has been reported but
    // the final 1 must not follow.
    EXPECT_THROW(WixInstaller(c, &failing).install(L"C:\\s.wix"), Exception);
    EXPECT_EQ(progress, (std::vector<float>{0.0f}));
}

TEST(InstallerException, TableTexts)
{
    EXPECT_STREQ(Exception(17).what(), "A newer version is already installed");
    EXPECT_EQ(Exception(0).message(), "No error occurred");
    EXPECT_EQ(Exception(23).message(), "This version of OSX is not supported by the installer");
    // 24 and 25 have the same text as numbers outside the table, so an unknown number yields a
    // message instead of a bad lookup, and the text alone does not tell them apart.
    for (const std::int32_t code : {24, 25, 99, -1})
        EXPECT_EQ(Exception(code).message(), "An unknown error occurred") << code;
    EXPECT_EQ(Exception::unknownCode(), 25);
    EXPECT_EQ(Exception::unknownError(), ErrorCode::Unknown);

    // Each name keeps its number and its text, whichever way the exception was made.
    const struct {
        ErrorCode name;
        std::int32_t number;
        const char* text;
    } named[] = {
        {ErrorCode::None, 0, "No error occurred"},
        {ErrorCode::InvalidConfiguration, 1, "The configuration is not valid"},
        {ErrorCode::InstallerNotFound, 2, "The installer could not be found"},
        {ErrorCode::InstallationNotFound, 3, "The application installation could not be found"},
        {ErrorCode::ApplicationRunning, 4, "The application is already running"},
        {ErrorCode::InstallerExecutable, 5, "Error with the installer executable"},
        {ErrorCode::InvalidTargetFolder, 6, "The installer target directory is invalid"},
        {ErrorCode::DiskFull, 7, "Not enough space on disk"},
        {ErrorCode::MountFailed, 8, "Error while mounting disk image"},
        {ErrorCode::UnmountFailed, 9, "Error while unmounting disk image"},
        {ErrorCode::UnzipFailed, 10, "Error while unzipping installer"},
        {ErrorCode::UninstallFailed, 11, "Uninstall error"},
        {ErrorCode::InstallationBroken, 12, "Installation broken, please check the configuration"},
        {ErrorCode::InstallerFailed, 13, "An error occurred while running the installer"},
        {ErrorCode::PatchFailed, 14, "An error occurred while patching the installer"},
        {ErrorCode::MalformedXml, 15, "XML processing error (document ill-formed)"},
        {ErrorCode::FolderNotCreated, 16, "An error occurred while trying to create a folder"},
        {ErrorCode::NewerVersionInstalled, 17, "A newer version is already installed"},
        {ErrorCode::PraxideRunning, 18, "Praxide is running"},
        {ErrorCode::FileSystemError, 19, "A file system error occurred"},
        {ErrorCode::AlreadyStarted, 20, "The installer was already started"},
        {ErrorCode::ElevationFailed, 21, "There was an error while trying to get elevated privileges"},
        {ErrorCode::InternalError, 22, "An internal error occurred in the installer library"},
        {ErrorCode::SystemNotSupported, 23, "This version of OSX is not supported by the installer"},
        {ErrorCode::UnknownInUpshift, 24, "An unknown error occurred"},
        {ErrorCode::Unknown, 25, "An unknown error occurred"},
    };
    for (const auto& c : named) {
        const Exception byName(c.name, "detail");
        EXPECT_EQ(byName.code, c.number) << c.text;
        EXPECT_EQ(byName.detail, "detail");
        EXPECT_EQ(byName.message(), c.text);
        // Built from the bare number, without a detail, the exception must still find the same
        // text.
        EXPECT_EQ(Exception(c.number).message(), c.text);
    }
}

TEST(Detection, ByExtension)
{
    // Upper-case extensions show that case is ignored. Archives and disk images keep the type
    // None, because their extension says nothing about the program inside. No file exists at these
    // paths, so create() has to decide from the text alone.
    const struct {
        const wchar_t* path;
        ArtifactKind kind;
        InstallerType type;
    } detected[] = {
        {L"C:\\dl\\Setup.ISO", ArtifactKind::Iso, InstallerType::None},
        {L"C:\\dl\\p.zip", ArtifactKind::Zip, InstallerType::None},
        {L"C:\\dl\\p.dmg", ArtifactKind::Dmg, InstallerType::None},
        {L"C:\\dl\\setup.EXE", ArtifactKind::File, InstallerType::InstallAwareExe},
        {L"C:\\dl\\p.pkg", ArtifactKind::File, InstallerType::Pkg},
        {L"C:\\dl\\p.app", ArtifactKind::File, InstallerType::App},
        {L"C:\\dl\\p.deb", ArtifactKind::File, InstallerType::Deb},
    };
    for (const auto& d : detected) {
        InstallerConfiguration c;
        c.installerPath = d.path;
        const auto installer = Installer::create(c);
        EXPECT_EQ(installer->configuration().artifactKind, d.kind);
        EXPECT_EQ(installer->configuration().installerType, d.type);
    }
    // In the last path the dot belongs to the folder dl.v2 and the file itself has no extension,
    // so ".v2\setup" must not be taken for one.
    const struct {
        const wchar_t* path;
        const char* detail;
    } refused[] = {
        {L"", "the installer path cannot be empty"},
        {L"C:\\dl\\setup.msi", "could not detect the installer type"},
        {L"C:\\dl.v2\\setup", "could not detect the installer type"},
    };
    for (const auto& r : refused) {
        InstallerConfiguration c;
        c.installerPath = r.path;
        try {
            Installer::create(c);
            ADD_FAILURE();
        } catch (const Exception& error) {
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.detail, r.detail);
        }
    }
    // A kind or type the caller set is kept, whatever the extension says.
    InstallerConfiguration preset;
    // The same extension is refused above; it passes here because kind and type are already filled
    // in.
    preset.installerPath = L"C:\\dl\\setup.msi";
    preset.artifactKind = ArtifactKind::File;
    preset.installerType = InstallerType::Wix;
    EXPECT_EQ(Installer::create(preset)->configuration().installerType, InstallerType::Wix);
}

TEST(RestartList, ExactMatchOnly)
{
    EXPECT_TRUE(isOnRestartList("Arcwood Grand"));
    EXPECT_TRUE(isOnRestartList("Quillmoor Celesta"));
    // The comparison neither folds case nor trims, so a product name has to match its entry
    // character for character.
    EXPECT_FALSE(isOnRestartList("arcwood grand"));
    EXPECT_FALSE(isOnRestartList("Arcwood Grand "));
    EXPECT_FALSE(isOnRestartList(""));
    // The explanatory line of the list must not count as a product name.
    EXPECT_FALSE(isOnRestartList("# Older products whose installations always ask for a restart; one exact product name a line."));
}

} // namespace
