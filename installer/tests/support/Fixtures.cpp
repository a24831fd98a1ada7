/*
 * Produces the input files of the tests and reads their logs back. The ZIP and ISO writers take
 * the same ArchiveEntry lists, and ZIP names go in unchecked, so a test can build entries that
 * point outside the target folder. hostC and windowsC name the same file when given the same
 * relative text: tests write through the first and hand the second to the code under test.
 */
#include "Fixtures.h"

#include <oslayer/SystemRoot.h>
#include <testsupport/TempDir.h>

#include <archive.h>
#include <archive_entry.h>
#include <minizip/zip.h>

#include <sstream>
#include <sys/stat.h>
#include <zlib.h>

namespace zel::installer::fixtures {

bool writeZip(const std::string& hostPath, const std::vector<ArchiveEntry>& entries)
{
    zipFile zip = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ArchiveEntry& entry : entries) {
        // The zeroed dosDate makes minizip use tmz_date. DOS times have steps of two seconds, so
        // an odd second would not come back unchanged.
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(entry.year);
        // minizip counts months from 0, so June is stored as 5.
        info.tmz_date.tm_mon = static_cast<uInt>(entry.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(entry.day);
        info.tmz_date.tm_hour = static_cast<uInt>(entry.hour);
        info.tmz_date.tm_min = static_cast<uInt>(entry.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(entry.second);
        const bool link = !entry.linkTarget.empty();
        // The Unix mode, file type included, belongs in the upper 16 bits of the external
        // attributes.
        info.external_fa = static_cast<uLong>(link ? 0120777 : entry.folder ? 040755
                                                                            : 0100644)
            << 16;
        // A symbolic link in a ZIP archive keeps its target as the entry's content.
        const std::string& data = link ? entry.linkTarget : entry.data;
        // The high byte 3 marks the entry as made on Unix, so that readers honour the mode bits;
        // the low byte 20 stands for format version 2.0.
        const uLong unixMadeBy = 3 << 8 | 20;
        // After one failure the && chain skips the remaining work, but the loop runs out and the
        // archive is still closed.
        ok = ok
            && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                   nullptr, 0, unixMadeBy, 0, data.size() > 0xFFFFFFF0u)
                == ZIP_OK
            && (data.empty() || zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK)
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs, and releases the handle, even when ok is already
    // false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool writeIso(const std::string& hostPath, const std::vector<ArchiveEntry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_iso9660(writer);
    bool ok = archive_write_open_filename(writer, hostPath.c_str()) == ARCHIVE_OK;
    for (const ArchiveEntry& item : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        if (!item.linkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.c_str());
            archive_entry_set_perm(entry, 0777);
        } else if (item.folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be known before the header is written; data is then accepted up to
            // that size.
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
        }
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        if (ok && !item.data.empty() && item.linkTarget.empty() && !item.folder)
            ok = archive_write_data(writer, item.data.data(), item.data.size()) == static_cast<la_ssize_t>(item.data.size());
        archive_entry_free(entry);
    }
    // libarchive lays out the ISO image on close, so errors can first show here. The call stands
    // before ok so that it is not skipped.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

std::string standinBytes()
{
    return zel::test::readFile(STANDIN_SETUP);
}

std::string standinWithBehaviour(const std::string& behaviourJson)
{
    return standinBytes() + "\n#ORVANE-STANDIN-BEHAVIOUR\n" + behaviourJson;
}

bool writeDownloaded(const std::string& hostPath, const std::string& bytes)
{
    // The explicit chmod makes the mode independent of the umask.
    return zel::test::writeFile(hostPath, bytes) && ::chmod(hostPath.c_str(), 0644) == 0;
}

// Creates the folders up to the last slash but not the last part, so hostC("tmp/x") is also a way
// to make tmp.
std::string hostC(const std::string& relative)
{
    const std::string host = zel::os::systemRoot() + "/drives/C/" + relative;
    zel::os::makeHostFolders(host.substr(0, host.rfind('/')));
    return host;
}

std::wstring windowsC(const std::string& relative)
{
    std::wstring out = L"C:\\";
    // Going through unsigned char keeps bytes above 0x7F positive; each byte becomes one
    // character, with no UTF-8 decoding.
    for (const char c : relative)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> logLines(const std::string& hostPath)
{
    std::vector<std::string> lines;
    std::istringstream in(zel::test::readFile(hostPath));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace zel::installer::fixtures
