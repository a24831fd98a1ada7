/*
 * Finds out whether and where a product is installed, and answers questions about it from its
 * product-info record and the registry. A scan reads folders and the content version from the
 * registry keys, then the versions of the binaries in those folders, and finally derives the
 * installation state; each step relies on what the one before left in the targets, contentDir and
 * contentVersion. The getters for folders and versions only report those results, so they need a
 * scan first. Names, links and images come from the record, and a product without a record gives
 * empty or neutral answers. A process-wide counter marks changes of product state.
 */
#include "productdb/products/Product.h"

#include <engine/MakerCompany.h>
#include <engine/SNPID.h>
#include <gp/Path.h>
#include <gp/Text.h>
#include <oslayer/FileVersion.h>

#include <atomic>
#include <cstdio>

#ifndef ORVANE_MAKER_WEB_ADDRESS
#error "the build sets the maker's web address"
#endif

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Registry flag sets for reading: hive, view and access (see RegistryKey::Flags).
constexpr std::uint32_t kUserRead = 9, kSystemRead = 17, kWowRead = 81;

// The format must hold exactly one %d. snprintf cuts the text at 127 characters rather than
// overrun the buffer.
std::string targetText(const char* format, std::int32_t target)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, target);
    return buffer;
}

// The common program files folder (64-bit, or the 32-bit one) followed by a sub-folder.
bool commonFolder(bool x86, const std::string& subFolder, std::string& out)
{
    // `out` is written only on success, so a caller's earlier value survives a failed lookup.
    ZEL::GP::Path folder;
    if (!(x86 ? folder.commonProgramFilesX86(false) : folder.commonProgramFiles(false)))
        return false;
    out = folder.getDirectory() + subFolder + "\\";
    return true;
}

std::atomic<std::uint64_t> stateRevision{0};

} // namespace

// Relaxed order is enough for noticing that the number has moved, but reading it does not make
// other data written by another thread visible.
std::uint64_t productStateRevision()
{
    return stateRevision.load(std::memory_order_relaxed);
}

// Adds one, so a caller that kept an earlier revision sees a different number.
void productStateChanged()
{
    stateRevision.fetch_add(1, std::memory_order_relaxed);
}

// Parsed once, at the first call. The language makes that initialisation thread-safe, and the
// reference stays valid until the program's statics are destroyed.
const UPID& family11ProductUpid()
{
    static const UPID upid = UPID::fromString("3f9e2c41-7b6d-4e58-a0c3-5d1b8f24e967");
    return upid;
}

const std::string& makerWebAddress()
{
    static const std::string address = ORVANE_MAKER_WEB_ADDRESS;
    return address;
}

// An empty folder stays empty, because the scan reads empty as "not set". "C:\App" becomes
// "C:\App\", and a folder that already ends in a backslash is unchanged.
std::string Product::withBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// A null record is logged but leaves a usable object, which is why the methods below test `record`
// before they use it.
Product::Product(ProductInfo* info)
    : record(info)
{
    if (!record) {
        log("Product::Product: NULL ptr passed!", 1);
        return;
    }
    registryKeyPath = record->RegKey.resolvedValue;
}

Product::~Product() = default;

// The order is fixed: folders first, then the versions of the files in them, then the state that
// is judged from both keys and folders.
void Product::scanProductInstallation()
{
    if (!record) {
        log("Product::scanProductInstallation: m_pHint == NULL", 1);
        return;
    }
    log("Product::scanProductInstallation " + record->Name, 5);
    log("scanning system registry", 7);
    // Keys marked as writable are left as they are instead of being opened again with read access.
    if (!systemKeysWritable) {
        if (!systemKey.isOpen())
            ZEL::GP::openMakerRegistryKey(systemKey, registryKeyPath, kSystemRead);
        ZEL::GP::openMakerRegistryKey(systemWowKey, registryKeyPath, kWowRead);
    }
    // The system key goes before the WOW key, and the user key comes last. A folder found in an
    // earlier key is kept, so this order is also the precedence.
    scanInstallationInfo(systemKey);
    scanInstallationInfo(systemWowKey);
    if (record->ScanMode == 1) {
        log("scanning user registry", 7);
        if (!userKeyWritable && !userKey.isOpen())
            ZEL::GP::openMakerRegistryKey(userKey, registryKeyPath, kUserRead);
        scanInstallationInfo(userKey);
    }
    scanInstalledVersions();
    evaluateInstallationState();
}

// Merges the values of one key into what earlier keys supplied: the first folder found stays,
// while the highest content version wins. A key that is not open adds nothing.
void Product::scanInstallationInfo(ZEL::GP::RegistryKey& key)
{
    if (!key.isOpen())
        return;
    log("Product::scanInstallationInfo: Software\\Velmora\\" + registryKeyPath, 5);
    readTargetDir(key, 1, "InstallDir");
    if (isAppOrPlugin()) {
        readTargetDir(key, 2, "InstallVSTDir");
        readTargetDir(key, 4, "InstallVST64Dir");
        // The common folder is used only when no key has supplied a folder for target 8; an entry
        // read from the registry takes precedence.
        if (!readTargetDir(key, 8, "InstallRTASDir")) {
            std::string rtas;
            if (commonFolder(false, "Digidesign\\DAE\\Plug-Ins", rtas))
                targets[8].folder = rtas;
        }
        // Falls back to the folder of target 1, so "InstallDir" has to be read before this line.
        if (!readTargetDir(key, 128, "InstallDXiDir"))
            targets[128].folder = targets[1].folder;
        std::string aax;
        // Targets 64 and 32 have no registry value here; their folders come from the 64-bit and
        // the 32-bit common program files folder.
        if (commonFolder(false, "Avid\\Audio\\Plug-Ins", aax))
            targets[64].folder = aax;
        if (commonFolder(true, "Avid\\Audio\\Plug-Ins", aax))
            targets[32].folder = aax;
    }
    // An empty "ContentDir" becomes "/" and then "/\". With two characters it passes for set, so
    // later keys do not replace it and the product still counts as having a content folder.
    // "SystemContentDir" is asked only when "ContentDir" is absent, and stays empty if it is
    // empty.
    if (contentDir.size() < 2) {
        std::string folder;
        if (key.readString("ContentDir", folder))
            contentDir = folder.empty() ? "/" : folder;
        else if (key.readString("SystemContentDir", folder))
            contentDir = folder;
        contentDir = withBackslash(contentDir);
    }
    std::string versionText;
    if (key.readString("ContentVersion", versionText)) {
        const VersionNumber version = VersionNumber::fromString(ZEL::GP::stripNonAscii(versionText));
        // Keeps the highest version over all keys: after 1.2.0 from one key, 1.1.0 from the next
        // is ignored, and so is a text that gives a null version.
        if (!version.isNull() && version > contentVersion)
            contentVersion = version;
    }
    // Content has no binary to take a version from, so an unversioned installation counts as
    // 1.0.0.0.
    if (isContentOrUndefined()) {
        if (contentVersion.isNull())
            contentVersion = VersionNumber::fromString("1.0.0.0");
        targets[1].version = contentVersion;
    }
}

// True when the target has a folder entry, from this key or an earlier one. False means the value
// is absent, and the caller may then put in a default.
bool Product::readTargetDir(ZEL::GP::RegistryKey& key, std::int32_t target, const char* valueName)
{
    TargetInstallation& installation = targets[target];
    if (installation.folder.size() > 1)
        return true;
    std::string folder;
    if (!key.readString(valueName, folder))
        return false;
    log(std::string("Found value for ") + valueName + ": " + folder, 7);
    // For targets 1 and 2 an empty value still marks an installation: it becomes "/" and then
    // "/\", which is not empty when the state is evaluated. For other targets an empty value
    // leaves the folder empty.
    if (folder.empty() && (target == 1 || target == 2))
        folder = "/";
    installation.folder = withBackslash(folder);
    return true;
}

void Product::scanInstalledVersions()
{
    log("Product::scanInstalledVersions: " + (record ? record->Name : std::string()), 5);
    // Every version is cleared first, so that a binary removed since the last scan does not keep
    // its old version.
    for (auto& entry : targets.edit())
        entry.second.version = VersionNumber();
    // Types 1 and 2 have one binary, type 8 one for each plug-in target. Types 16 and 32 keep the
    // null version, and the rest, including a missing record, take the content version.
    switch (record ? record->Type : 0) {
    case 1:
    case 2:
        getBinaryVersion(1);
        break;
    case 8:
        for (std::int32_t target : {2, 4, 8, 32, 64})
            getBinaryVersion(target);
        break;
    case 16:
        targets[1].version = VersionNumber();
        break;
    case 32:
        break;
    default:
        targets[1].version = contentVersion;
        break;
    }
}

bool Product::getBinaryVersion(std::int32_t target)
{
    auto& table = targets.edit();
    // Looks the target up with find, so that asking about a target that is not there does not add
    // an entry for it.
    const auto found = table.find(target);
    if (found == table.end()) {
        log(targetText("getBinaryVersion: target %d not installed", target), 7);
        return false;
    }
    TargetInstallation& installation = found->second;
    if (installation.folder.empty()) {
        log(targetText("getBinaryVersion: install directory for target %d not set", target), 7);
        return false;
    }
    std::string folder = installation.folder;
    // An AAX plug-in is a folder with the binary deep inside under the same name: for target 64
    // and "Foo" the file is "Foo.aaxplugin\Contents\x64\Foo.aaxplugin" below the plug-in folder.
    if (target == 32)
        folder += getBinaryName(target) + "\\Contents\\Win32\\";
    else if (target == 64)
        folder += getBinaryName(target) + "\\Contents\\x64\\";
    if (!ZEL::GP::Path(folder).directoryExists()) {
        log(targetText("getBinaryVersion: install directory for target %d does not exist", target), 7);
        return false;
    }
    if (readFileVersion(folder + getBinaryName(target), installation.version))
        return true;
    // Only target 128 gets a second try, in the "DXi" sub-folder of its folder.
    return target == 128 && readFileVersion(folder + "DXi\\" + getBinaryName(target), installation.version);
}

// Clears the version before looking, so false always leaves a null version. If the file is
// missing, "Bin" beside it is tried: "C:\App\Foo.exe" leads to "C:\App\Bin\Foo.exe".
bool Product::readFileVersion(const std::string& path, VersionNumber& version)
{
    version = VersionNumber();
    ZEL::GP::Path file(path);
    if (!file.exists()) {
        ZEL::GP::Path inBin(file.getDirectory() + "Bin\\");
        inBin.setFileName(file.getName());
        if (!inBin.exists()) {
            log("getBinaryVersion: target file not found:" + path, 7);
            return false;
        }
        file = inBin;
    }
    const auto read = zel::os::fileVersion(file.fullText);
    if (!read)
        return false;
    version.major = read->major;
    version.minor = read->minor;
    version.micro = read->patch;
    version.build = read->build;
    version.hasBuild = true;
    return true;
}

// The record supplies the name for the target and the target decides the extension. An unknown
// target or a missing record gives an empty text.
std::string Product::getBinaryName(std::int32_t target) const
{
    const char* extension = nullptr;
    switch (target) {
    case 1: extension = "exe"; break;
    case 2:
    case 4:
    case 128: extension = "dll"; break;
    case 8: extension = "dpm"; break;
    case 32:
    case 64: extension = "aaxplugin"; break;
    default: return std::string();
    }
    if (!record)
        return std::string();
    return record->BinName.bestValue(static_cast<std::uint32_t>(target), VersionNumber(), std::string()) + "." + extension;
}

// Judges from the open keys and the folders found; the versions play no part. Besides installed
// and not installed there are two tentative states, for products that may be part of another one.
void Product::evaluateInstallationState()
{
    log("Product::evaluateInstallationState", 5);
    installState = NotInstalled;
    // Without an open key the product is not installed, even if a scan has put default plug-in
    // folders into the targets.
    if (!systemKey.isOpen() && !systemWowKey.isOpen() && !userKey.isOpen()) {
        log("evaluateInstallationState: no registry key found for product", 7);
        return;
    }
    bool present = !targets[1].folder.empty();
    if (isAppOrPlugin())
        present = present || !targets[2].folder.empty() || !targets[4].folder.empty();
    if (isContentOrUndefined())
        present = present || !contentDir.empty();
    if (present) {
        log("evaluateInstallationState: InstallDir/ContentDir entry present", 7);
        installState = Installed;
    }
    const std::uint32_t lowest = record && !record->SNPIDs.empty() ? *record->SNPIDs.begin() : 0;
    // For these product numbers a content folder alone is enough, whatever the type; the test
    // above counts contentDir only for content or undefined products.
    if (!contentDir.empty() && (lowest == 368 || lowest == 370 || lowest == 371 || lowest == 2352)) {
        log("evaluateInstallationState: 'add-library' installation of legacy app", 7);
        installState = Installed;
    }
    // For content the install folder and the content folder mean the same place, so whichever is
    // known fills in the other, and the getters agree.
    if (isContentOrUndefined()) {
        if (targets[1].folder.empty())
            targets[1].folder = contentDir;
        else if (contentDir.empty())
            contentDir = targets[1].folder;
    }
    // What follows is only for a product that has a key but no folder to prove the installation.
    if (installState == Installed)
        return;
    log("evaluateInstallationState: no InstallDir/ContentDir for product", 7);
    if (isType(0)) {
        log("evaluateInstallationState: product type unknown -> accepting installation", 7);
        installState = Installed;
    } else if (isType(1) && (record->HostMode == 2 || record->HostMode == 3)) {
        log("evaluateInstallationState: might be integrated engine", 7);
        installState = MaybeIntegratedEngine;
    } else if (isType(32)) {
        log("evaluateInstallationState: might be bundle", 7);
        installState = MaybeBundle;
    }
    if (installState == NotInstalled)
        log("evaluateInstallationState: product is not installed", 7);
}

// Only applications and plug-ins have a folder for each target. For other products the requested
// target is ignored and the first entry answers.
std::string Product::getInstallDir(std::int32_t target) const
{
    if (targets.empty())
        return std::string();
    if (!isAppOrPlugin())
        return targets.begin()->second.folder;
    const auto found = targets.find(target);
    return found == targets.end() ? std::string() : found->second.folder;
}

VersionNumber Product::getInstalledVersion(std::int32_t target) const
{
    if (targets.empty())
        return VersionNumber();
    // Other products have a single version, given for targets 1, 255 and 4096; a different target
    // gets a null version.
    if (!isAppOrPlugin())
        return target == 255 || target == 1 || target == 4096 ? targets.begin()->second.version : VersionNumber();
    // Target 4096 asks for the highest version over all targets: with 1.4.0 for target 2 and 1.5.0
    // for target 64 it gives 1.5.0. Null versions do not take part unless there is nothing else.
    if (target == 4096) {
        VersionNumber highest;
        for (const auto& entry : targets)
            if (entry.second.version > highest)
                highest = entry.second.version;
        return highest;
    }
    const auto found = targets.find(target);
    return found == targets.end() ? VersionNumber() : found->second.version;
}

std::u16string Product::getContentDir() const
{
    return contentDir.empty() ? std::u16string() : ZEL::GP::Path(contentDir).wideText();
}

std::string Product::getDisplayName() const
{
    if (!record)
        return std::string();
    return useInternalName ? record->InternalName : record->Name;
}

// Number 0, a missing record and a number without a flavour all fall back to the display name.
std::string Product::getFlavourName(std::uint32_t productNumber) const
{
    if (productNumber == 0 || !record)
        return getDisplayName();
    const ProductInfoBase* holder = record->flavourOfPid(productNumber);
    return holder ? holder->Name : getDisplayName();
}

// 0 when there is no record or its two names are equal, so that there is nothing to tell apart;
// otherwise 1 for a bundle and 2 for the rest.
int Product::namingKind() const
{
    if (!record || record->Name == record->InternalName)
        return 0;
    return record->isBundle() ? 1 : 2;
}

bool Product::isUpgradeable() const
{
    return record && record->highestPidValue() > record->valueOfPid(0);
}

// The record's own link comes first. Without one, the link is made from the product family, then
// from the maker's product page if the company matches, and then from the record's website; with
// none of these it is empty.
std::string Product::getShopLink() const
{
    if (!record)
        return std::string();
    std::string link = record->ShopLink;
    if (link.empty()) {
        link = makerWebAddress();
        if (!record->ProductFamily.Name.empty()) {
            link += record->ProductFamily.Name + "pricing";
        } else if (record->Company == makerCompanyName()) {
            link += "products";
        } else if (record->Website.empty()) {
            link.clear();
        } else {
            const std::size_t slash = record->Website.find('/', 8);
            link = record->Website.substr(0, slash);
        }
    } else if (link.rfind("http", 0) != 0) {
        // A link that does not start with "http" is taken as a path on the maker's site.
        link = makerWebAddress() + link;
    }
    try {
        ZEL::GP::toLower(link);
    } catch (const std::exception&) {
        // A link that is no valid UTF-8 keeps its letters as they are.
    }
    return link;
}

// The shared empty source is static because a reference is returned. The other references point
// into the record and are valid only as long as it is.
const ImageSource& Product::getImageSource(int kind) const
{
    static const ImageSource none;
    if (!record)
        return none;
    switch (kind) {
    case 0: return record->Icon;
    case 1: return record->Header;
    case 2: return record->Logo;
    default: return none;
    }
}

// Kinds 0 to 2 index the array; any other kind reads as 0 here and is ignored by setImageId.
std::uint32_t Product::getImageId(int kind) const
{
    return kind >= 0 && kind < 3 ? imageId[static_cast<std::size_t>(kind)] : 0;
}

void Product::setImageId(int kind, std::uint32_t id)
{
    if (kind >= 0 && kind < 3)
        imageId[static_cast<std::size_t>(kind)] = id;
}

// The registry takes precedence over the record: first the system key, then the WOW key if it is
// open. The user key is not consulted. A value in the record counts only if it is stored as a
// string.
bool Product::getProductSpecificValue(const std::string& name, std::string& out) const
{
    if (systemKey.readString(name, out) || (systemWowKey.isOpen() && systemWowKey.readString(name, out)))
        return true;
    if (!record)
        return false;
    const auto found = record->ProductSpecific.find(name);
    if (found == record->ProductSpecific.end() || found->second.type() != ProductSpecificValue::String)
        return false;
    out = found->second.text();
    return true;
}

// The same search for numbers: DWORD values in the registry, then a record value stored as a
// number. A text such as "12" in the record is not converted.
bool Product::getProductSpecificNumber(const std::string& name, std::uint32_t& out) const
{
    if (systemKey.readDword(name, out) || (systemWowKey.isOpen() && systemWowKey.readDword(name, out)))
        return true;
    if (!record)
        return false;
    const auto found = record->ProductSpecific.find(name);
    if (found == record->ProductSpecific.end() || found->second.type() != ProductSpecificValue::Number)
        return false;
    out = static_cast<std::uint32_t>(found->second.number());
    return true;
}

// Looks only in the registry, so unlike getProductSpecificValue a failure here says nothing about
// the record's values.
bool Product::readRegistryString(const std::string& name, std::string& out) const
{
    return systemKey.readString(name, out) || (systemWowKey.isOpen() && systemWowKey.readString(name, out));
}

// Counts the record's own values; values that exist only in the registry are not included. `count`
// is left alone when there is no record.
bool Product::getNumProductSpecificValues(std::uint32_t& count) const
{
    if (!record)
        return false;
    count = static_cast<std::uint32_t>(record->ProductSpecific.size());
    return true;
}

// The declaration is chosen by the content version, so the answer can change once a scan has found
// a version. The directory below is chosen the same way, and the two belong together as long as no
// scan runs between the calls.
std::string Product::getFactoryLibraryName() const
{
    return record ? record->declarationFor(contentVersion).name : std::string();
}

std::string Product::getFactoryLibraryDirectory() const
{
    return record ? record->declarationFor(contentVersion).directory : std::string();
}

// Changes the record itself and not a copy, so other holders of the same record see the entry too.
// Each call appends one, even if the value is already there.
void Product::addVisibility(std::uint32_t value)
{
    if (record)
        record->Visibility.entries.push_back({Requirement(), value});
}

} // namespace ZEL::PX3
