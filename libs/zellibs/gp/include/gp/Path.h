#pragma once

#include "gp/FileInformation.h"
#include "gp/FileType.h"

#include <cstdint>
#include <string>

namespace ZEL::GP {

// A place in the file system in Windows form: a file, a folder or a drive, and for a container file
// optionally the item inside it (the sub-path, beginning with "<"). The whole text and its parts are
// kept side by side and read as fields; every setter splits the text again at once.
// Invariant: fullText == drive + directory + name + extension. A plain value: one thread at a time.
class Path {
public:
    enum Kind : std::int32_t {
        Empty = 0,
        File = 1,
        Directory = 2, // fullText ends with a backslash; name and extension are empty
        Drive = 3,
    };

    Path() = default;
    explicit Path(const std::string& text);

    void clear();
    void reset() { clear(); }
    bool isEmpty() const { return kind == Empty; }

    // Setters: each builds a new fullText and splits it again.
    void setFromText(const std::string& text);
    // Sets the folder and keeps name and extension; "/" become backslashes and a final backslash is
    // added. Without includesDrive the current drive is put in front. Empty or Drive becomes Directory.
    void setDirectory(const std::string& text, bool includesDrive = true);
    // drive + directory + text (+ the old extension unless replaceExtension); the kind becomes File.
    void setFileName(const std::string& text, bool replaceExtension = true);
    void setBaseName(const std::string& text) { setFileName(text, false); }
    // Replaces the extension by "." + text, or glues text to the name when appendToName.
    void setExtension(const std::string& text, bool appendToName = false);
    void setDrive(const std::string& text);
    // Both answer whether the stored type changed.
    bool setFileType(FileType* type);
    bool detectFileType();

    std::string getDirectory(bool withDrive = true) const;
    std::string getName(bool withExtension = true) const;
    std::string toForwardSlashes() const;
    // fullText in UTF-16; invalid sequences are dropped.
    std::u16string wideText() const;
    // The enclosing path: a file's folder, a folder's parent folder (or the drive when the folder
    // lies directly below the root). False for a drive, an empty path and a drive's root folder.
    bool parent(Path& out) const;

    // File system tests; no side effects.
    bool exists() const;
    bool directoryExists() const;

    // File system changes; each answers success.
    bool createDirectory() const;
    bool createDirectories(bool recursive) const;
    bool createEmptyFile() const;
    bool remove() const;
    bool removeDirectory() const;
    bool moveTo(const Path& target) const;
    bool move(const Path& target) const;
    bool renameDirectory(const Path& target) const;

    // Size in bytes (of the item, for a sub-path); 0 when the file cannot be found or read.
    std::uint64_t size() const;
    bool fileInfo(FileInformation& out) const;

    // Special folders: each sets this path to the folder as a Directory path and answers whether the
    // system could name it. The company folder is "Velmora"; subFolder may hold several levels.
    bool programFiles(bool withCompany, const char* subFolder = nullptr);
    bool commonProgramFiles(bool withCompany);
    bool commonProgramFilesX86(bool withCompany);
    bool localAppData(bool withCompany, const char* subFolder = nullptr);
    bool documentsFolder(bool withCompany, const char* subFolder = nullptr);
    bool commonDocuments(bool withCompany, const char* subFolder = nullptr);
    bool desktopFolder();
    bool tempFolder();
    // The running executable as a File path.
    bool executablePath();
    void appendCompanyFolder(bool withCompany, const char* subFolder = nullptr);

    std::string fullText;
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
    std::string subPath;
    FileType* fileType = nullptr;
    Kind kind = Empty;

private:
    void split();
};

// Copies source to target; with failIfExists an existing target makes it fail, else it is replaced.
bool copyFile(const Path& source, const Path& target, bool failIfExists);

// The shell's folder of a CSIDL id (0x26, 0x2B, 0x1C, 0x05, 0x2E, 0x10) as a Directory path; false,
// with the path unchanged, for an id the system does not know.
bool specialFolder(int id, Path& path);

} // namespace ZEL::GP
