/*
 * Extracts a zip archive with minizip into an existing folder, creating subfolders as entries need
 * them and restoring modification times. The constructor opens the archive, extract() walks its
 * entries from the first to the last, and close() or the destructor releases it. Names are handled
 * as Windows paths with backslashes and turned into host paths just before files are opened.
 * Failures are thrown as standard exceptions, and files written before a failure stay on disk for
 * the owner of the folder to remove.
 */
#include "gp/UnzipUtility.h"

#include "WideText.h"

#include <oslayer/FileHandle.h>
#include <oslayer/Files.h>
#include <oslayer/HostPath.h>
#include <oslayer/LocalTime.h>

#include <minizip/unzip.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace ZEL::GP {

using zel::installer::detail::narrow;

namespace {

// Includes the ending zero, so names of up to 259 bytes fit.
constexpr std::size_t kNameBuffer = 260;
constexpr std::size_t kChunk = 65535;

unzFile archiveOf(void* handle)
{
    return static_cast<unzFile>(handle);
}

// Names that would leave the output folder: absolute, with a drive (or any colon, which Windows
// forbids in names), or with a ".." component; "/" and "\" both separate.
bool staysInside(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    // Compares whole components, so a/../b is refused while a..b is accepted. A final separator,
    // as in bin/, leaves start equal to the size; the component is then empty and the loop ends.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// C:\out\bin\a.exe gives C:\out\bin. It looks for backslashes alone, so slashes must have been
// converted before the call.
std::string parentOf(const std::string& windowsPath)
{
    const std::size_t slash = windowsPath.rfind('\\');
    return slash == std::string::npos ? std::string() : windowsPath.substr(0, slash);
}

} // namespace

// Distinguishes a missing archive (invalid_argument) from one that minizip cannot open
// (runtime_error). Throwing here leaves nothing to close, as the handle is still null.
UnzipUtility::UnzipUtility(const std::wstring& archivePath)
    : m_archivePath(archivePath)
{
    const std::string path = narrow(archivePath);
    const auto host = zel::os::toHostPath(path);
    if (!host || !zel::os::entryExists(path))
        throw std::invalid_argument("Archive \"" + path + "\" could not be found.");
    m_archive = unzOpen64(host->c_str());
    if (!m_archive)
        throw std::runtime_error("Archive could not be opened.");
}

// A failing close cannot be reported from here; call close() first when the result matters.
UnzipUtility::~UnzipUtility()
{
    if (m_archive)
        unzClose(archiveOf(m_archive));
}

// May be called again, since a closed archive returns at once. The handle is cleared before the
// throw, because the destructor would otherwise close it a second time.
void UnzipUtility::close()
{
    if (!m_archive)
        return;
    const int result = unzClose(archiveOf(m_archive));
    m_archive = nullptr;
    if (result != UNZ_OK)
        throw std::runtime_error("Archive could not be closed.");
}

// Counts folder entries too. It moves the archive's current entry, which does not disturb
// extract(), as that starts again from the first one.
std::uint64_t UnzipUtility::countFiles()
{
    unzFile archive = archiveOf(m_archive);
    if (!archive || unzGoToFirstFile(archive) != UNZ_OK)
        throw std::runtime_error("No files found in archive.");
    std::uint64_t count = 1;
    while (unzGoToNextFile(archive) == UNZ_OK)
        ++count;
    return count;
}

void UnzipUtility::extract(const std::wstring& outputFolder)
{
    const std::string output = narrow(outputFolder);
    const auto attributes = zel::os::fileAttributes(output);
    if (!attributes || !(*attributes & zel::os::FileAttribute::Directory))
        throw std::invalid_argument("Destination folder does not exist.");
    unzFile archive = archiveOf(m_archive);
    if (!archive || unzGoToFirstFile(archive) != UNZ_OK)
        throw std::runtime_error("No files found in archive.");

    std::vector<char> buffer;
    // Host folders of the entries' parents, made once each: archives hold thousands of files in few folders.
    std::map<std::string, std::string> hostFolders;
    int step = UNZ_OK;
    do {
        unz_file_info64 info{};
        char name[kNameBuffer];
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw std::runtime_error("Could not retrieve archive's file infos.");
        // minizip cuts a longer name to fit the buffer and leaves out the ending zero, so the true
        // length is compared before the name is used.
        if (info.size_filename >= kNameBuffer)
            throw std::runtime_error("Archive entry name is longer than 259 bytes.");
        const std::string entryName(name, info.size_filename);
        if (!staysInside(entryName))
            throw std::runtime_error("Archive entry \"" + entryName + "\" lies outside the destination folder.");

        std::string relative = entryName;
        for (char& c : relative) {
            if (c == '/')
                c = '\\';
        }
        // A final separator is how a zip marks a folder. back() is valid because staysInside()
        // refused empty names, and the name is not empty after pop_back() because a leading
        // separator was refused too.
        const bool isFolder = relative.back() == '\\';
        if (isFolder)
            relative.pop_back();
        const std::string target = output + (output.back() == '\\' ? "" : "\\") + relative;
        // A folder entry is its own parent, so the step below creates it. A file entry creates its
        // folder the same way, so archives without folder entries work as well. Output C:\out and
        // entry bin/a.exe give target C:\out\bin\a.exe and parent C:\out\bin.
        const std::string parent = isFolder ? target : parentOf(target);
        auto known = hostFolders.find(parent);
        if (known == hostFolders.end()) {
            const auto hostParent = zel::os::toHostPath(parent);
            if (!hostParent || !zel::os::createFolderPath(parent))
                throw std::runtime_error("Could not open destination file.");
            known = hostFolders.emplace(parent, *hostParent).first;
        }

        if (!isFolder) {
            if (unzOpenCurrentFile(archive) != UNZ_OK)
                throw std::runtime_error("Error unzipping file.");
            // The file name is what follows the parent and its backslash, here joined to the
            // cached host folder.
            const std::string host = known->second + "/" + target.substr(parent.size() + 1);
            zel::os::FileHandle file;
            if (!file.open(host, zel::os::FileHandle::Access::WriteNoFollow)) {
                unzCloseCurrentFile(archive);
                throw std::runtime_error("Could not open destination file.");
            }
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(info.uncompressed_size, kChunk));
            // An entry of 10 bytes gets a buffer of 10, one of 100000 bytes gets 65535 and is read
            // as 65535 and then 34465. An empty entry gets 1, so the buffer never has length zero.
            buffer.resize(chunk > 0 ? chunk : 1);
            for (;;) {
                const int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
                if (got < 0) {
                    unzCloseCurrentFile(archive);
                    throw std::runtime_error("Error unzipping file.");
                }
                if (got == 0)
                    break;
                if (file.write(buffer.data(), static_cast<std::uint64_t>(got)) != static_cast<std::uint64_t>(got)) {
                    unzCloseCurrentFile(archive);
                    throw std::runtime_error("Error unzipping file.");
                }
            }
            // minizip compares the CRC when the entry is closed, so damaged data shows up here,
            // after the file has been written.
            if (unzCloseCurrentFile(archive) != UNZ_OK)
                throw std::runtime_error("Error unzipping file.");
            zel::os::LocalTime local;
            local.year = static_cast<int>(info.tmu_date.tm_year);
            // minizip counts months from 0, so January arrives as 0 and becomes 1.
            local.month = static_cast<int>(info.tmu_date.tm_mon) + 1;
            local.day = static_cast<int>(info.tmu_date.tm_mday);
            local.hour = static_cast<int>(info.tmu_date.tm_hour);
            local.minute = static_cast<int>(info.tmu_date.tm_min);
            local.second = static_cast<int>(info.tmu_date.tm_sec);
            std::int64_t seconds = 0;
            // Done after the last write, which would otherwise replace the time. A date that
            // cannot be converted is no error; the file keeps the time at which it was written.
            if (zel::os::secondsOfLocalTime(local, seconds))
                file.setModifiedTime(seconds);
            file.close();
        }
        step = unzGoToNextFile(archive);
    } while (step == UNZ_OK);
    // Reaching the end of the list has its own code; a different one means that the archive's
    // directory could not be read further.
    if (step != UNZ_END_OF_LIST_OF_FILE)
        throw std::runtime_error("Could not retrieve archive's file infos.");
}

} // namespace ZEL::GP
