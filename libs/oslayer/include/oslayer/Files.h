#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::os {

// The Windows file calls the platform library makes, on Windows path text. Names are looked up
// exactly, falling back to another case the way toHostPath does; paths without a host mapping
// (UNC, relative, unknown drive) are not found.

// FILE_ATTRIBUTE_* bits as Windows reports them.
namespace FileAttribute {
constexpr std::uint32_t ReadOnly = 0x1; // the file has no write permission bit
constexpr std::uint32_t Hidden = 0x2; // a leading dot, or set by setFileAttributes
constexpr std::uint32_t System = 0x4; // never reported here
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Normal = 0x80; // a file without any other attribute
constexpr std::uint32_t ReparsePoint = 0x400; // a symbolic link (the other bits are its target's)
} // namespace FileAttribute

// FindFirstFile of a plain name: true when the entry exists (file, folder, or symbolic link even
// when it dangles). A name with "*" or "?" (which Windows forbids in names) and a text that ends with
// a separator find nothing.
bool entryExists(const std::string& windowsText);

// GetFileAttributes; nullopt when the entry does not exist.
std::optional<std::uint32_t> fileAttributes(const std::string& windowsText);
// SetFileAttributes for the read-only and hidden bits (others are ignored). Read-only clears all
// write permission bits, its removal gives the owner write permission back. Hidden is kept in an
// extended attribute; a name with a leading dot cannot be un-hidden (false).
bool setFileAttributes(const std::string& windowsText, std::uint32_t attributes);

// What Windows reports of a file. Times are FILETIMEs: 100-nanosecond units since 1601-01-01 UTC.
struct FileRecord {
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t created = 0; // the birth time where the file system keeps one, else the change time
    std::uint64_t modified = 0;
    std::uint64_t accessed = 0;
};

// CreateFile without access rights (OPEN_EXISTING) and GetFileInformationByHandle: like that open
// without the backup-semantics flag, a folder is refused.
std::optional<FileRecord> fileRecordByHandle(const std::string& windowsText);
// _wfindfirst64 of a plain name: files and folders, times in whole seconds.
std::optional<FileRecord> findFileRecord(const std::string& windowsText);

// Host paths of entries of one folder, as the calls above find them (toHostPath), for a caller that
// asks about many names in the same folder: the folder is converted once and listed at most once,
// when a name is missing in the exact case. Entries that appear later in another case are not seen.
class FolderEntries {
public:
    explicit FolderEntries(const std::string& windowsFolder);
    // The host path of the entry `name` (one component) into `out`; false where the calls above find
    // nothing whatever is on disk (no host mapping, "*" or "?" in the name).
    bool hostPath(const std::string& name, std::string& out);
    // fileAttributes of the entry `name`; nullopt when it does not exist (or hostPath is false). A
    // name the listing did not hold in any case counts as missing without asking the disk.
    std::optional<std::uint32_t> attributes(const std::string& name);

private:
    std::optional<std::string> m_host;
    bool m_listed = false;
    std::vector<std::string> m_names; // exact names, sorted
    std::vector<std::pair<std::string, std::string>> m_folded; // ASCII-lowercased name, first entry
};

// The size findFileRecord reports for the entry at a host path (0 for a folder); nullopt when there
// is no such entry.
std::optional<std::uint64_t> hostFileSize(const std::string& hostPath);

// CreateDirectory: fails when the folder exists or its parent is missing.
bool createFolder(const std::string& windowsText);
// RemoveDirectory: an empty folder only.
bool removeFolder(const std::string& windowsText);
// DeleteFile: a file (or symbolic link), never a folder.
bool deleteFile(const std::string& windowsText);
// CreateFile(CREATE_NEW), the handle closed at once: fails when the entry exists.
bool createNewFile(const std::string& windowsText);
// MoveFile: never replaces an existing target (renameat2 RENAME_NOREPLACE); a file moved onto
// another file system is copied and then deleted, a folder cannot leave its file system.
bool moveFile(const std::string& sourceText, const std::string& targetText);
// MoveFileEx(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) of a file: replaces an existing
// target file in one step (rename); across file systems the file is copied over it and then deleted.
bool replaceFile(const std::string& sourceText, const std::string& targetText);
// CopyFile: with failIfExists an existing target makes it fail (O_EXCL), otherwise it is replaced.
// Copying a file onto itself fails and leaves it untouched.
bool copyFile(const std::string& sourceText, const std::string& targetText, bool failIfExists);

// SHCreateDirectoryEx: the folder and every missing folder above it. True when it exists as a folder
// afterwards.
bool createFolderPath(const std::string& windowsText);

// SHFileOperation(FO_DELETE) of a folder with everything in it, or of one file. Symbolic links are
// removed, never followed. True when nothing is left; a missing entry is not an error. `error` gets
// the errno of the first failure.
bool deleteTree(const std::string& windowsText, int* error = nullptr);

// createFolderPath, deleteTree and moveFile on host paths a caller has converted already (as
// FolderEntries::hostPath gives them), for work on many names of one folder.
bool createHostFolderPath(const std::string& hostPath);
bool deleteHostTree(const std::string& hostPath, int* error = nullptr);
bool moveHostEntry(const std::string& sourceHostPath, const std::string& targetHostPath);
bool copyFileToHostPath(const std::string& sourceText, const std::string& targetHostPath, bool failIfExists);

} // namespace zel::os
