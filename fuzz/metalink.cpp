// Metalink descriptions over hostile bytes: every file read writes out as a metalink that reads back
// to equal entries (or the writer refuses a text XML cannot hold), and the list check never fails
// on a list that breaks its own rules.
#include "StartedLibrary.h"

#include <transfers/FileInfo.h>
#include <zelxml/Document.h>

#include <set>
#include <string>
#include <vector>

using ZEL::PX3::FileInfo;

namespace {

bool read(const void* data, std::size_t size, std::vector<FileInfo>& files)
{
    zelxml::Document document;
    document.parse(data, size);
    xercesc::DOMElement* root = nullptr;
    return document.element(root, -1) && FileInfo::readMetalink(root, files);
}

std::string describe(const std::vector<FileInfo>& files)
{
    std::string text;
    for (const FileInfo& f : files) {
        text += "[" + f.name + "] size " + (f.hasSize ? std::to_string(f.size) : "none") + ", "
            + std::to_string(f.hashes.size()) + " hashes, " + std::to_string(f.sources.size()) + " sources\n";
    }
    return text;
}

bool isLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<FileInfo> files;
    if (!read(data, size, files))
        return 0;

    if (FileInfo::validateList(files)) {
        std::set<std::string> names;
        for (const FileInfo& f : files) {
            fuzz::check(f.hasSize, "a valid list holds an entry without a size", describe(files));
            const auto sha = f.hashes.find("sha-256");
            fuzz::check(sha != f.hashes.end() && sha->second.size() == 64 && isLowerHex(sha->second),
                "a valid list holds an entry without a SHA-256", describe(files));
            fuzz::check(!f.name.empty() && f.name.find_first_of("/\\:") == std::string::npos && f.name != "."
                    && f.name != "..",
                "a valid list holds a name that is no plain name", describe(files));
            fuzz::check(!f.sources.empty(), "a valid list holds an entry without a source", describe(files));
        }
    }

    std::string written;
    if (!FileInfo::writeMetalink(files, written))
        return 0;
    std::vector<FileInfo> back;
    fuzz::check(read(written.data(), written.size(), back), "a written metalink does not read", written);
    fuzz::check(back == files, "a written metalink reads back different entries",
        describe(files) + "--- read back ---\n" + describe(back) + "--- document ---\n" + written);
    return 0;
}
