#pragma once

#include <string>
#include <vector>

namespace zel::installer::fixtures {

// One entry of a test archive. A folder's name ends in "/" in ZIP archives.
struct ArchiveEntry {
    ArchiveEntry(std::string name, std::string data = {}, std::string linkTarget = {}, bool folder = false)
        : name(std::move(name))
        , data(std::move(data))
        , linkTarget(std::move(linkTarget))
        , folder(folder)
    {
    }
    std::string name;
    std::string data;
    std::string linkTarget; // a symbolic-link entry when set
    bool folder = false;
    int year = 2020, month = 6, day = 15, hour = 12, minute = 30, second = 10; // the DOS time of a ZIP entry
};

// A ZIP archive written with minizip's writer; false on failure.
bool writeZip(const std::string& hostPath, const std::vector<ArchiveEntry>& entries);
// An ISO 9660 image (with Rock Ridge) written with libarchive's writer; false on failure.
bool writeIso(const std::string& hostPath, const std::vector<ArchiveEntry>& entries);

// The stand-in setup program's bytes with a behaviour block appended (for a bare setup program).
std::string standinWithBehaviour(const std::string& behaviourJson);
// The stand-in's bytes alone (its behaviour then comes from "standin.json" beside it).
std::string standinBytes();

// Writes bytes to a host file without any execute bit, as a download arrives.
bool writeDownloaded(const std::string& hostPath, const std::string& bytes);

// A place on drive C: of the test's system root: the host path (folders created) and the Windows
// text for the same relative path ("dl/Product.zip" -> "C:\\dl\\Product.zip").
std::string hostC(const std::string& relative);
std::wstring windowsC(const std::string& relative);

// Each JSON line of a stand-in log.
std::vector<std::string> logLines(const std::string& hostPath);

} // namespace zel::installer::fixtures
