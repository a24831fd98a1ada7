// ZIP extraction over hostile archives: only the documented exceptions escape, and nothing lands
// outside the output folder: no file appears or changes elsewhere on the machine, and no link is
// made inside it (link entries become plain files).
#include "FuzzSupport.h"

#include <gp/UnzipUtility.h>
#include <oslayer/HostPath.h>
#include <oslayer/SystemRoot.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string g_archive;
std::string g_output;

// Every entry of the machine outside the output folder, with its size (folders -1, links -2).
std::map<std::string, std::intmax_t> machineOutsideOutput()
{
    std::map<std::string, std::intmax_t> entries;
    std::error_code error;
    const fs::path output(g_output);
    for (auto it = fs::recursive_directory_iterator(fuzz::freshMachine(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        // Leaves out the output folder and, by not descending, all it holds. The comparison goes
        // by spelling, so g_output must be written as the walk builds its paths.
        if (it->path() == output) {
            it.disable_recursion_pending();
            continue;
        }
        std::intmax_t size = -1;
        // Asked first because is_regular_file() follows links: a link to a 10-byte file would
        // otherwise be recorded as 10, not -2.
        if (it->is_symlink())
            size = -2;
        else if (it->is_regular_file())
            size = static_cast<std::intmax_t>(it->file_size());
        entries[it->path().string()] = size;
    }
    return entries;
}

// The walk does not enter linked folders by default, so a link to a folder is itself tested here.
void checkNoLinks()
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(g_output, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error)
            break;
        fuzz::check(!it->is_symlink(), "extraction made a link", it->path().string());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::freshMachine();
    g_archive = zel::os::toHostPath("C:\\fuzz\\archive.zip").value_or("");
    g_output = zel::os::toHostPath("C:\\fuzz\\out").value_or("");
    fuzz::check(!g_archive.empty() && !g_output.empty(), "no host paths for the archive and its output");
    zel::os::makeHostFolders(g_output);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ignored;
    // Clears what the previous input left, so each run starts from an empty folder; it is made
    // again because extract() needs an existing one.
    fs::remove_all(g_output, ignored);
    zel::os::makeHostFolders(g_output);
    fuzz::writeHostFile(g_archive, data, size);
    // Taken after the archive is written, since the archive lies outside the output folder and its
    // new size would otherwise count as a change.
    const auto before = machineOutsideOutput();
    try {
        // A throw leaves this block through the destructor, which closes the archive. The two
        // documented types are accepted, and the checks below still run, so a partly extracted
        // archive is examined too.
        ZEL::GP::UnzipUtility archive(L"C:\\fuzz\\archive.zip");
        archive.countFiles();
        archive.extract(L"C:\\fuzz\\out");
        archive.close();
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
    } catch (const std::exception& e) {
        fuzz::fail("an undocumented exception escaped", e.what());
    } catch (...) {
        fuzz::fail("a foreign exception escaped");
    }
    const auto after = machineOutsideOutput();
    if (after != before) {
        std::string changed;
        // Names entries that are new or changed size, such as 10 bytes grown to 12; one that
        // vanished fails the run without being listed.
        for (const auto& [path, entrySize] : after) {
            const auto was = before.find(path);
            if (was == before.end() || was->second != entrySize)
                changed += path + "\n";
        }
        fuzz::fail("extraction wrote outside its output folder", changed);
    }
    checkNoLinks();
    return 0;
}
