/*
 * Builds the command line for a setup program, runs it through the shared executor and turns the
 * exit code into either a thrown Exception or flags on the installer object. Both install()
 * methods take the same path: checkFolders() tests the strings, commandLine() joins them, and
 * run() executes the line and hands the exit code to the mapping function of that setup
 * technology. The check has to come first, because the strings are placed between double quotes
 * without any escaping. Callers read succeeded and restartRequired after install() returns.
 */
#include "installer/util/ArtifactInstaller.h"

#include "WideText.h"
#include "installer/Exception.h"

namespace zel::installer::util {

namespace {

// Types 2 and 9 share the VST property; InstallAwareExeInstaller::commandLine() tells them apart
// by the folder property, VSTDIR32 or VSTDIR64. Types 4 and 8 share the AAX property. A null
// result means the type has no property, so the caller must test for it before making a string of
// it.
const wchar_t* componentProperty(std::uint32_t type)
{
    switch (type) {
    case 0: return L"STANDALONE_COMPONENT_SELECTED";
    case 1: return L"LIBRARY_COMPONENT_SELECTED";
    case 2: return L"VST_COMPONENT_SELECTED";
    case 3: return L"RTAS_COMPONENT_SELECTED";
    case 4: return L"AAX_COMPONENT_SELECTED";
    case 8: return L"AAX_COMPONENT_SELECTED";
    case 9: return L"VST_COMPONENT_SELECTED";
    case 10: return L"PRAXIDE_COMPONENT_SELECTED";
    case 11: return L"CONTROLLER_EDITOR_COMPONENT_SELECTED";
    default: return nullptr;
    }
}

std::wstring quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// Also tests values that commandLine() may leave out, such as component folders when
// useInstallerDefaults is set. The temp folder is included although it reaches the child through
// its environment. The product name counts just when a content folder is given, since
// contentDirectoryOf() then appends it.
void checkFolders(const InstallerConfiguration& configuration, const std::wstring& installerPath)
{
    checkCommandLineText(installerPath);
    checkCommandLineText(configuration.targetDirectory);
    checkCommandLineText(configuration.contentDirectory);
    checkCommandLineText(configuration.tempDirectory);
    for (const auto& [type, selection] : configuration.components)
        checkCommandLineText(selection.directory);
    if (!configuration.contentDirectory.empty())
        checkProductName(configuration.productName);
}

} // namespace

// The executor stays owned by the caller (Installer holds it in a shared_ptr), so it must not be
// null and has to outlive run().
ArtifactInstaller::ArtifactInstaller(InstallerConfiguration configuration, CommandExecutorDefault* executor)
    : m_configuration(std::move(configuration))
    , m_executor(executor)
{
}

void ArtifactInstaller::run(const std::wstring& commandLine, void (*map)(std::uint32_t, ArtifactInstaller&))
{
    if (m_configuration.progress)
        m_configuration.progress(0.0f);
    // execute() reads tempPath to set TMP for the child, so it has to be assigned before the call.
    m_executor->tempPath = m_configuration.tempDirectory;
    const std::uint32_t exitCode = m_executor->execute(commandLine);
    // Throws for a failing exit code; the closing progress value of 1 is then not reported.
    map(exitCode, *this);
    if (m_configuration.progress)
        m_configuration.progress(1.0f);
}

// The result starts with a space so that properties can be appended one after another. Slashes
// become backslashes and a missing final backslash is added: C:/Apps/X is passed on as C:\Apps\X\.
// An empty value gets no backslash and gives a pair of quotes with nothing between them.
std::wstring formatProperty(const std::wstring& name, const std::wstring& value)
{
    std::wstring text = value;
    for (wchar_t& c : text) {
        if (c == L'/')
            c = L'\\';
    }
    if (!text.empty() && text.back() != L'\\')
        text.push_back(L'\\');
    return L" " + name + L"=\"" + text + L"\"";
}

// A double quote inside a value would end the quoted argument early and turn the rest into further
// arguments, so it is refused rather than escaped. An empty string passes.
void checkCommandLineText(const std::wstring& value)
{
    for (const wchar_t c : value) {
        if (c == L'"' || c < 0x20 || c == 0x7F)
            throw Exception(ErrorCode::InvalidConfiguration, "a path holds a double quote or a control character");
    }
}

// The name becomes one folder below the content directory, so separators, colons and the names "."
// and ".." are refused, as they would lead to another folder. "Studio 2" passes, "a/b" throws.
void checkProductName(const std::string& productName)
{
    const bool bad = productName.find_first_of("\\/:") != std::string::npos || productName == "."
        || productName == "..";
    bool control = false;
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and would
    // count as a control character.
    for (const char c : productName)
        control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"';
    if (bad || control)
        throw Exception(ErrorCode::InvalidConfiguration, "the product name is not a valid folder name");
}

// D:\Content and Studio give D:\Content\Studio; formatProperty() adds the last backslash later.
// Both callers test that the content folder is not empty, since otherwise the bare product name
// would come back.
std::wstring contentDirectoryOf(const InstallerConfiguration& configuration)
{
    std::wstring folder = configuration.contentDirectory;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder.push_back(L'\\');
    return folder + detail::widen(configuration.productName);
}

// Codes below 0x80000000 without a case, 0 among them, leave error at None and count as success,
// the reverse of mapWixExitCode(). Code 110 is a success too, but sets restartRequired, which
// Installer::install() turns into restartState 1.
void mapInstallAwareExitCode(std::uint32_t exitCode, ArtifactInstaller& installer)
{
    const ErrorCode unknown = Exception::unknownError();
    ErrorCode error = ErrorCode::None;
    // CommandExecutorDefault reports a child that did not exit normally as 0xC0000005, which lands
    // in this range.
    if (exitCode >= 0x80000000u) {
        error = ErrorCode::InstallerFailed; // an NTSTATUS crash code or a signal: never a success
    } else {
        switch (exitCode) {
        case 110: installer.restartRequired = true; break;
        case 1:
        case 202:
        case 213:
        case 214:
        case 215:
        case 217: error = unknown; break;
        case 11:
        case 15: error = ErrorCode::InstallerFailed; break;
        case 201: error = ErrorCode::ElevationFailed; break;
        case 203:
        case 204: error = ErrorCode::ApplicationRunning; break;
        case 205:
        case 212:
        case 216: error = ErrorCode::UninstallFailed; break;
        case 206:
        case 207:
        case 210:
        case 218: error = ErrorCode::InstallationBroken; break;
        case 208:
        case 211: error = ErrorCode::InstallationNotFound; break;
        case 220:
        case 221:
        case 222: error = ErrorCode::NewerVersionInstalled; break;
        default: break;
        }
    }
    if (error != ErrorCode::None)
        throw Exception(error);
    installer.succeeded = true;
}

// Starts from the unknown error, so a code must be listed to be taken as success. 0 clears the
// error, and so do 1641 and 3010, which are success codes of Windows Installer.
void mapWixExitCode(std::uint32_t exitCode, ArtifactInstaller& installer)
{
    ErrorCode error = Exception::unknownError();
    switch (exitCode) {
    case 0:
    case 1641:
    case 3010: error = ErrorCode::None; break;
    case 2:
    case 3: error = ErrorCode::InstallerNotFound; break;
    case 8:
    case 112: error = ErrorCode::DiskFull; break;
    case 1603: error = ErrorCode::InstallerFailed; break;
    case 1620:
    case 1633: error = ErrorCode::InvalidTargetFolder; break;
    case 1638: error = ErrorCode::NewerVersionInstalled; break;
    default: break;
    }
    if (error != ErrorCode::None)
        throw Exception(error);
    installer.succeeded = true;
}

// Properties are passed in silent mode alone; otherwise the line is the quoted program path and
// nothing else.
std::wstring InstallAwareExeInstaller::commandLine(const std::wstring& installerPath) const
{
    const InstallerConfiguration& c = m_configuration;
    std::wstring line = quoted(installerPath);
    if (!c.silent)
        return line;
    line += L" /s";
    if (!c.useInstallerDefaults) {
        for (const auto& [type, selection] : c.components) {
            const wchar_t* property = componentProperty(type);
            // A type without a property stops the installation here, before any process has been
            // started.
            if (!property)
                throw Exception(Exception::unknownError());
            if (type == 2)
                line += formatProperty(L"VSTDIR32", selection.directory);
            else if (type == 9)
                line += formatProperty(L"VSTDIR64", selection.directory);
            line += L" " + std::wstring(property) + L"=" + (selection.selected ? L"TRUE" : L"FALSE");
        }
        if (!c.targetDirectory.empty())
            line += formatProperty(L"TARGETDIR", c.targetDirectory);
        if (!c.contentDirectory.empty())
            line += formatProperty(L"CONTENTDIR", contentDirectoryOf(c));
    }
    // Stands outside the useInstallerDefaults test, so Praxide can be deselected even when the
    // other choices are left to the setup program.
    if (!c.installPraxide)
        line += L" PRAXIDE_COMPONENT_SELECTED=FALSE";
    return line;
}

void InstallAwareExeInstaller::install(const std::wstring& installerPath)
{
    checkFolders(m_configuration, installerPath);
    run(commandLine(installerPath), &mapInstallAwareExitCode);
}

std::wstring WixInstaller::commandLine(const std::wstring& installerPath) const
{
    const InstallerConfiguration& c = m_configuration;
    std::wstring line = quoted(installerPath);
    if (!c.silent)
        return line;
    line += L" /quiet";
    if (!c.targetDirectory.empty())
        line += formatProperty(L"TARGETDIR", c.targetDirectory);
    if (!c.contentDirectory.empty())
        line += formatProperty(L"CONTENTDIR", contentDirectoryOf(c));
    return line;
}

void WixInstaller::install(const std::wstring& installerPath)
{
    checkFolders(m_configuration, installerPath);
    run(commandLine(installerPath), &mapWixExitCode);
}

} // namespace zel::installer::util
