/*
 * Puts the files of the catalogue's entries in place and describes each in a metalink document. A
 * file already in the folder wins, then a sample from the build, then one generated in the size
 * the entry gives. Size and hash are taken from the file only after that, so a document fits the
 * bytes present at that moment and no longer fits once the file changes. A file that cannot be
 * provided ends the whole build with an exception instead of being left out.
 */
#include "ServedMetalinks.h"

#include "Digests.h"
#include "devservice/FileServer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zel::devservice {

namespace {

// Goes over the input once, so the ampersands of the inserted entities are not escaped again. The
// double quote is included because the file name stands in a double-quoted attribute.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Bytes that differ from file to file and from run to run never: a sample's hash stays the same.
void writeSample(const std::filesystem::path& file, const std::string& seedText, std::uint64_t size)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The seed text is folded into the start state, with unsigned arithmetic wrapping at 32 bits.
    // The cast keeps bytes above 127 from being sign-extended, which would make the result depend
    // on the platform's char.
    std::uint32_t state = 2166136261u;
    for (const char c : seedText)
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    std::string block(64 * 1024, '\0');
    // Writes whole blocks and then the remainder: a size of 100000 gives 65536 and then 34464
    // bytes. A failed write ends the loop early.
    for (std::uint64_t done = 0; done < size && out;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            // Uses the top byte, since the low bits of such a generator repeat after short
            // periods.
            block[i] = static_cast<char>(state >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(n));
        done += n;
    }
    // A stream that failed stays failed, so this one check also reports a file that did not open
    // and an earlier failed write.
    if (!out.flush())
        throw std::runtime_error("cannot write the sample file " + file.string());
}

// The hash goes in as it is and must hold no XML special characters; name and address are escaped.
std::string metalinkDocument(const std::string& name, std::uint64_t size, const std::string& sha256,
    const std::string& url)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<metalink xmlns=\"urn:ietf:params:xml:ns:metalink\">\n"
           "  <file name=\""
        + escaped(name) + "\">\n"
                          "    <size>"
        + std::to_string(size) + "</size>\n"
                                 "    <hash type=\"sha-256\">"
        + sha256 + "</hash>\n"
                   "    <url priority=\"1\">"
        + escaped(url) + "</url>\n"
                         "  </file>\n"
                         "</metalink>\n";
}

} // namespace

std::string servedFile(const std::string& folder, const std::string& relative)
{
    const std::filesystem::path file = std::filesystem::path(folder) / relative;
    std::error_code error;
    // With the error code passed in, a missing or unreachable path gives false instead of an
    // exception.
    if (std::filesystem::is_regular_file(file, error))
        return file.string();
    const std::filesystem::path built = std::filesystem::path(ORVANE_DEVSERVICE_SAMPLES) / relative;
    // The empty result tells buildServedMetalinks that the file may have to be generated.
    if (!std::filesystem::is_regular_file(built, error))
        return {};
    // copy_file creates no folders, and the relative path may contain some.
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(built, file, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        throw std::runtime_error("cannot copy the sample file " + built.string());
    // The copy keeps the sample's time: the entity tags of the static files are made from it, and
    // a service started again with a fresh folder must not call an unchanged file new.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(built, error), error);
    if (error)
        throw std::runtime_error("cannot copy the sample file " + built.string());
    return file.string();
}

std::map<std::string, std::string> buildServedMetalinks(const std::vector<Catalogue::ServedMetalink>& entries,
    const std::string& folder, const FileServer& server)
{
    std::map<std::string, std::string> documents;
    for (const Catalogue::ServedMetalink& entry : entries) {
        const std::filesystem::path file = std::filesystem::path(folder) / entry.file;
        std::error_code error;
        // A sample made at build time from the stand-in setup program installs for real.
        if (servedFile(folder, entry.file).empty()) {
            // A sample size of zero means that the entry expects a real file, so nothing is made
            // up for it.
            if (entry.sampleSize == 0)
                throw std::runtime_error("the served file " + file.string() + " is missing");
            // The entry's relative path is the seed, so the same entry and size give the same
            // bytes, and hence the same hash, in every folder.
            writeSample(file, entry.file, entry.sampleSize);
        }
        // Read from the file because sampleSize applies only to generated ones.
        const std::uint64_t size = std::filesystem::file_size(file, error);
        if (error)
            throw std::runtime_error("cannot read the served file " + file.string());
        // The document names just the last path component, "b.exe" for "a/b.exe", while the
        // address is made from the whole relative path. An entry that repeats a path replaces the
        // earlier document.
        documents[entry.path] =
            metalinkDocument(file.filename().string(), size, fileSha256Hex(file), server.urlOf(entry.file));
    }
    return documents;
}

} // namespace zel::devservice
