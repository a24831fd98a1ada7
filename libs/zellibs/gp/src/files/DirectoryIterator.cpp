/*
 * Walks a folder, and on request its subfolders, returning one matching path per call of next.
 * Each depth has its own listing handle and a flag that says the listing still has to be opened,
 * so the walk can stop after any entry and resume there. m_currentFolder is the text of the level
 * being read, and m_folder is the same folder split into parts; they must change together.
 */
#include "gp/DirectoryIterator.h"

#include "paths/PathText.h"

#include "oslayer/Files.h"

namespace ZEL::GP {

DirectoryIterator::DirectoryIterator(FileType* filterType, const Path& root, std::uint32_t options)
    : m_options(options)
    , m_filterType(filterType)
    , m_currentFolder(root.drive + root.directory)
{
    if (!m_currentFolder.empty() && m_currentFolder.back() != '\\')
        m_currentFolder += '\\';
    m_mustStart[0] = true;
    enterFolder();
}

void DirectoryIterator::enterFolder()
{
    m_folder.clear();
    m_folder.setDirectory(m_currentFolder);
}

DirectoryIterator::~DirectoryIterator() { close(); }

bool DirectoryIterator::returnsFolders() const
{
    return returnsAnyFile() || m_filterType == FileType::byIndex(1);
}

bool DirectoryIterator::returnsAnyFile() const { return !m_filterType || m_filterType == FileType::byIndex(0); }

// Cuts the last folder off the text: "C:\a\b\" loses its final backslash, then everything after
// the previous one, leaving "C:\a\".
void DirectoryIterator::leaveLevel()
{
    m_handles[static_cast<std::size_t>(m_depth)].reset();
    --m_depth;
    m_currentFolder.pop_back();
    m_currentFolder.resize(m_currentFolder.rfind('\\') + 1);
    enterFolder();
}

bool DirectoryIterator::next(Path& out)
{
    for (;;) {
        const auto level = static_cast<std::size_t>(m_depth);
        if (m_mustStart[level]) {
            m_handles[level] = zel::os::DirectoryListing::open(m_currentFolder);
            // Cleared even when opening failed, so the level is treated as finished and not opened
            // again.
            m_mustStart[level] = false;
        }
        zel::os::FindEntry& entry = m_entry; // its name's storage serves every entry
        if (!m_handles[level] || !m_handles[level]->next(entry)) {
            // A level that could not be listed ends like an exhausted one.
            if (m_depth == 0) {
                out.clear();
                return false;
            }
            leaveLevel();
            continue;
        }
        if ((entry.attributes & zel::os::FileAttribute::Hidden) || entry.name == "." || entry.name == "..")
            continue;

        if (entry.attributes & zel::os::FileAttribute::Directory) {
            const bool link = (entry.attributes & zel::os::FileAttribute::ReparsePoint) != 0;
            const bool returned = returnsFolders();
            // Filled in before the descent below, which changes m_folder to the subfolder itself.
            // A folder is thus returned before its contents.
            if (returned)
                detail::setFolderEntry(out, m_folder, entry.name, true);
            // Links are returned but not entered, since one pointing to a parent would make the
            // walk circle. The depth limit keeps m_depth inside the per-level arrays.
            if ((m_options & Descend) && !link && m_depth + 1 < kMaxLevels) {
                ++m_depth;
                m_mustStart[static_cast<std::size_t>(m_depth)] = true;
                m_currentFolder += entry.name;
                m_currentFolder += '\\';
                enterFolder();
            }
            if (returned)
                return true;
            continue;
        }

        if (m_filterType == FileType::byIndex(1))
            continue;
        // The entry's path from the folder's parts, split once per folder, and its checked name.
        detail::setFolderEntry(out, m_folder, entry.name, false);
        out.detectFileType();
        if (returnsAnyFile() || m_filterType == out.fileType)
            return true;
    }
}

void DirectoryIterator::close()
{
    for (; m_depth > 0 && !m_mustStart[static_cast<std::size_t>(m_depth)]; --m_depth)
        m_handles[static_cast<std::size_t>(m_depth)].reset();
    if (m_depth == 0 && !m_mustStart[0])
        m_handles[0].reset();
}

} // namespace ZEL::GP
