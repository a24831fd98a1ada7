// engine_scan_bench: the engine's scans of a generated machine of 2,000 installed products and 400
// more known ones, against the plain reading beneath them. A plain program, one run:
//   - the machine is written by orvane-engine-fixture into a fresh system root;
//   - cold: a fresh engine in a new process: init, product-info load and product scan, each
//     waited for;
//   - reload: a second load in that process, nothing changed (update mode);
//   - queries: 50 product queries through the communicator;
//   - floor, in a process of its own: a listing of the product-info folder and an XML parse of
//     every file, the products' registry values read through the platform layer, the version
//     bytes of every binary they name and one SELECT of "inst_state" per product.
// Its last line is "scan <N> products: <t> ms, floor <f> ms, ratio <r>".
#include "PlainWalks.h"

#include <engine/Engine.h>
#include <engine/StaticCommunicator.h>
#include <gp/Library.h>
#include <gp/Path.h>
#include <gp/RegistryKey.h>
#include <oslayer/HostPath.h>
#include <testsupport/TempDir.h>
#include <zelxml/Document.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Init.h>
#include <zelxml/Nodes.h>

#include <productdb/infodb/ProductInfoDB.h>
#include <productdb/products/ProductDB.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t installedProducts = 2000;
constexpr std::size_t knownProducts = 400;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool startLibrary(const char* root)
{
    ::setenv("ZEL_SYSTEM_ROOT", root, 1);
    return ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion,
        ZEL::GP::kLibraryVersion);
}

// The engine as the client runs it, in this fresh process.
int scanChild(const char* root)
{
    const auto start = Clock::now();
    if (!startLibrary(root))
        return 1;
    // As the client's start does before it connects the engine.
    zelxml::initialize(0x2000000, 0xF0002);
    using namespace ZEL::PA;
    if (initializeCommunicator() != ERROR_NO_ERROR)
        return 1;
    const double started = msSince(start);
    // Waiting in the engine polls every 100 ms; the product lock, given back when a scan's
    // finishing work is done, is watched here in 1 ms steps instead.
    ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
    auto finished = [&] {
        while (!ZEL::PX3::SharedSpinLock::Guard(engine.productLock, true, false).owns())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    if (startLoadProductInfos(nullptr, false) != ERROR_NO_ERROR)
        return 1;
    finished();
    const double loaded = msSince(start);
    if (startProductScan(nullptr, SNPID(0), AfterScanNothing, false) != ERROR_NO_ERROR)
        return 1;
    finished();
    const double cold = msSince(start);
    if (!engine.productsScanned)
        return 1;
    StaticCommunicator& c = *communicator();
    std::uint64_t installed = 0;
    c.getNumInstalledProducts(installed, true);

    const auto reloadStart = Clock::now();
    if (startLoadProductInfos(nullptr, false) != ERROR_NO_ERROR)
        return 1;
    finished();
    const double reload = msSince(reloadStart);

    std::vector<zel::commons::UPID> upids;
    {
        std::lock_guard<std::recursive_mutex> lock(engine.productDBMutex());
        for (const ZEL::PX3::Product* product : engine.productDB()->productsByUpid())
            if (upids.size() < 10)
                upids.push_back(product->record->UPID);
    }
    // Five kinds of question, each asked of ten products.
    const auto queryStart = Clock::now();
    std::size_t answered = 0;
    std::string text;
    std::int32_t number = 0;
    bool flag = false;
    zel::commons::VersionNumber version;
    for (const auto& upid : upids) {
        answered += c.productGetDisplayName(upid, text) == ERROR_NO_ERROR;
        answered += c.productGetType(upid, number) == ERROR_NO_ERROR;
        answered += c.productIsBundle(upid, flag) == ERROR_NO_ERROR;
        answered += c.productGetInstalledVersion(upid, 1, version) == ERROR_NO_ERROR;
        answered += c.productGetInstallDir(upid, 1, text) == ERROR_NO_ERROR;
    }
    const double queries = msSince(queryStart);
    deinitializeCommunicator();
    std::printf("init %.3f\nload %.3f\n", started, loaded - started);
    std::printf("cold %.3f\nreload %.3f\nqueries %.3f\nanswered %zu\ninstalled %llu\n", cold, reload, queries, answered,
        static_cast<unsigned long long>(installed));
    return 0;
}

std::string childText(const xercesc::DOMElement* element, const char* name, const char* target = nullptr)
{
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || zelxml::nodeName(child) != name)
            continue;
        const auto* e = static_cast<const xercesc::DOMElement*>(child);
        if (target && zelxml::attributeCopy(e, "target") != target)
            continue;
        std::string text;
        zelxml::ElementCursor::text(e, text);
        return text;
    }
    return std::string();
}

// The version bytes of a binary: the fixed file information after its signature.
bool versionBytes(const std::string& hostPath, std::uint32_t& major)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char signature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
    const std::size_t at = bytes.find(std::string(signature, 4));
    if (at == std::string::npos || at + 12 > bytes.size())
        return false;
    std::memcpy(&major, bytes.data() + at + 8, 4);
    return true;
}

std::string host(const std::string& windowsPath)
{
    return zel::os::toHostPath(windowsPath).value_or("");
}

// The same reading with the plain libraries.
int floorChild(const char* root)
{
    const auto start = Clock::now();
    if (!startLibrary(root))
        return 1;
    zelxml::initialize(0x2000000, 0xF0002);
    ZEL::PX3::Engine& engine = ZEL::PX3::Engine::instance();
    ZEL::GP::Path folder, database, common;
    engine.getPath(2, folder);
    engine.getPath(7, database);
    database.setFileName("pal.db");
    common.commonProgramFiles(false);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(host(database.fullText).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT version FROM inst_state WHERE upid = ?1;", -1, &select, nullptr);

    static const char* const values[] = {"InstallDir", "InstallVSTDir", "InstallVST64Dir", "InstallRTASDir",
        "InstallDXiDir", "ContentDir", "ContentVersion"};
    std::size_t files = 0, keys = 0, binaries = 0, rows = 0;
    std::vector<std::string> strings;
    for (const auto& entry : std::filesystem::directory_iterator(host(folder.fullText))) {
        ZEL::GP::Path file(folder.getDirectory());
        file.setFileName(entry.path().filename().string());
        zelxml::Document document;
        xercesc::DOMElement* hints = nullptr;
        if (!zelxml::loadFromFile(document, file) || !document.element(hints, -1) || !hints)
            continue;
        ++files;
        strings.clear();
        plain::walkElement(hints, strings);
        const xercesc::DOMElement* product = hints->getFirstElementChild();
        if (product == nullptr || zelxml::nodeName(product) != "Product")
            continue;
        std::string regKey = childText(product, "RegKey");
        if (regKey.empty())
            regKey = childText(product, "Name");
        const bool user = childText(product, "ScanMode") == "user";
        ZEL::GP::RegistryKey key;
        if (regKey.empty())
            continue;
        if (!ZEL::GP::openMakerRegistryKey(key, regKey, user ? 9 : 17) && !(!user && ZEL::GP::openMakerRegistryKey(key, regKey, 17 | ZEL::GP::RegistryKey::View32)))
            continue;
        ++keys;
        std::map<std::string, std::string> found;
        for (const char* value : values) {
            std::string text;
            if (key.readString(value, text))
                found[value] = text;
        }
        // The binaries the product names in its folders.
        std::uint32_t major = 0;
        const std::string bin = childText(product, "BinName");
        if (found.count("InstallDir") && !bin.empty()) {
            const std::string dir = found["InstallDir"] + "\\";
            binaries += versionBytes(host(dir + bin + ".exe"), major) || versionBytes(host(dir + "Bin\\" + bin + ".exe"), major);
        }
        if (found.count("InstallVSTDir"))
            binaries += versionBytes(host(found["InstallVSTDir"] + "\\" + childText(product, "BinName", "VST") + ".dll"), major);
        if (found.count("InstallVST64Dir"))
            binaries += versionBytes(host(found["InstallVST64Dir"] + "\\" + childText(product, "BinName", "VST64") + ".dll"), major);
        const std::string aax = childText(product, "BinName", "AAX64");
        if (!aax.empty())
            binaries += versionBytes(host(common.getDirectory() + "Avid\\Audio\\Plug-Ins\\" + aax + ".aaxplugin\\Contents\\x64\\" + aax + ".aaxplugin"),
                major);
        const std::string upid = childText(product, "UPID");
        sqlite3_bind_text(select, 1, upid.c_str(), -1, SQLITE_TRANSIENT);
        rows += sqlite3_step(select) == SQLITE_ROW;
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    const double floor = msSince(start);
    std::printf("floor %.3f\nfiles %zu\nkeys %zu\nbinaries %zu\nrows %zu\n", floor, files, keys, binaries, rows);
    return 0;
}

// Runs the command and gathers its "name value" lines.
bool run(const std::string& command, std::map<std::string, double>& out)
{
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        char name[64];
        double value = 0;
        if (std::sscanf(line, "%63s %lf", name, &value) == 2)
            out[name] = value;
        else
            std::fputs(line, stdout);
    }
    return ::pclose(child) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0)
        return scanChild(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0)
        return floorChild(argv[2]);

    const zel::test::TempDir root;
    std::map<std::string, double> machine, scan, floor;
    const auto writeStart = Clock::now();
    std::printf("writing the machine (%zu installed, %zu more known) ...\n", installedProducts, knownProducts);
    std::fflush(stdout);
    const std::string fixture = std::string(ORVANE_ENGINE_FIXTURE_PROGRAM) + " --root " + root.path() + " --installed " + std::to_string(installedProducts) + " --known " + std::to_string(knownProducts) + " --seed 20261227";
    if (!run(fixture, machine)) {
        std::fprintf(stderr, "engine_scan_bench: the machine could not be written\n");
        return 1;
    }
    std::printf("written in %.0f ms\n", msSince(writeStart));
    const std::string self = argv[0];
    if (!run(self + " --scan " + root.path(), scan) || !run(self + " --floor " + root.path(), floor)) {
        std::fprintf(stderr, "engine_scan_bench: a measuring process failed\n");
        return 1;
    }
    std::printf("%-44s %12s\n", "case", "ms");
    std::printf("%-44s %12.1f\n", "cold: init, load, product scan (new process)", scan["cold"]);
    std::printf("%-44s %12.1f\n", "reload, nothing changed (update mode)", scan["reload"]);
    std::printf("%-44s %12.3f  (%.0f answered)\n", "50 product queries", scan["queries"], scan["answered"]);
    std::printf("%-44s %12.1f  (%.0f files, %.0f keys, %.0f binaries, %.0f rows)\n", "floor: plain reading",
        floor["floor"], floor["files"], floor["keys"], floor["binaries"], floor["rows"]);
    std::printf("installed products found: %.0f\n", scan["installed"]);
    std::printf("scan %.0f products: %.0f ms, floor %.0f ms, ratio %.2f\n", scan["installed"], scan["cold"], floor["floor"],
        floor["floor"] > 0 ? scan["cold"] / floor["floor"] : 0.0);
    return 0;
}
