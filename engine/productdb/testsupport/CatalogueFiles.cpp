/*
 * Puts a generated catalogue on disk in several layouts, with each function composing its text in
 * memory and handing it to writeTextFile. The JSON database reads times and checksums back from
 * the record files, so writeRecordFiles has to run before writeJsonDatabase.
 */
#include "CatalogueFiles.h"

#include <support/ContainerWriter.h>

#include <gp/FileInformation.h>
#include <gp/FileStorage.h>
#include <gp/FileType.h>
#include <gp/StreamDigest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace productdb_fixtures {

bool writeTextFile(const ZEL::GP::Path& file, const std::string& text)
{
    ZEL::GP::Path(file.getDirectory()).createDirectories(true);
    // The caller's path is const, so the file type is set on a copy.
    ZEL::GP::Path typed = file;
    typed.setFileType(ZEL::GP::FileType::byIndex(15));
    ZEL::GP::FileStorage storage;
    if (!storage.open(typed, 2, 0))
        return false;
    // Writing by size rather than up to a terminator keeps zero bytes, which matters because
    // container data passes through here too. A short write counts as failure.
    const bool written = storage.write(text.data(), text.size()) == text.size();
    storage.close();
    return written;
}

std::vector<ZEL::GP::Path> writeRecordFiles(const Catalogue& catalogue, const ZEL::GP::Path& folder)
{
    std::vector<ZEL::GP::Path> files;
    for (std::size_t i = 0; i < catalogue.records.size(); ++i) {
        // Just the directory part of the folder path is used, so text after the last separator
        // would not become part of the file's location.
        ZEL::GP::Path file(folder.getDirectory());
        file.setFileName(std::to_string(i) + " " + catalogue.records[i].name + ".xml");
        writeTextFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProductHints spec=\"1.0.16\">" + catalogue.records[i].xml + "</ProductHints>");
        files.push_back(file);
    }
    return files;
}

bool writeHintsFile(const Catalogue& catalogue, const ZEL::GP::Path& file)
{
    return writeTextFile(file, catalogue.xmlDocument());
}

bool writeJsonDatabase(const Catalogue& catalogue, const std::vector<ZEL::GP::Path>& files, const ZEL::GP::Path& file)
{
    std::string text = "{\"Timestamp\":\"2026-12-01 10:00:00\",\"ProductInfos\":[";
    for (std::size_t i = 0; i < catalogue.records.size(); ++i)
        text += (i ? "," : "") + catalogue.records[i].json;
    text += "],\"FileInfos\":[";
    // This loop follows `files`, not the records, so the two lists may differ in length.
    for (std::size_t i = 0; i < files.size(); ++i) {
        ZEL::GP::FileInformation information;
        files[i].fileInfo(information);
        // The ISO form is "YYYY-MM-DDTHH:MM:SS" with an optional fraction. Taking 10 characters
        // from 0 and 8 from 11 drops the T and the fraction.
        const std::string time = boost::posix_time::to_iso_extended_string(information.modified);
        std::string name = files[i].fullText;
        // A backslash would start an escape sequence in the JSON string, so the path is written
        // with forward slashes.
        for (char& c : name)
            if (c == '\\')
                c = '/';
        text += std::string(i ? "," : "") + "{\"FileName\":\"" + name + "\",\"Timestamp\":\"" + time.substr(0, 10) + " " + time.substr(11, 8) + "\",\"MD5\":\"" + ZEL::GP::fileChecksum(files[i], 1) + "\"}";
    }
    return writeTextFile(file, text + "]}");
}

bool writeContainer(const GeneratedRecord& record, const std::string& version, const ZEL::GP::Path& file)
{
    zel::test::ContainerSpec spec;
    spec.name = version;
    spec.metadata = "<?xml version=\"1.0\"?><ProductHints>" + record.xml + "</ProductHints>";
    // One section with one small item gives the container some content besides its info part.
    spec.sections.push_back({});
    spec.sections.back().items.push_back({"content", 1, 1, "library content"});
    return writeTextFile(file, zel::test::buildContainer(spec));
}

} // namespace productdb_fixtures
