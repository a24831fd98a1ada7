/*
 * Creates uniquely named folders and removes them with their contents, and offers whole-file
 * reading and writing on host paths. A TempDir owns its folder: the constructor makes it or
 * throws, and the destructor hands it to removeTree.
 */
#include "testsupport/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::test {

namespace {

// Returning 0 keeps the walk going, so one entry that cannot be removed does not stop the rest.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

// For "/a/b/c.txt" this makes "/a" and then "/a/b". Folders that exist just make mkdir fail, which
// is ignored; a real failure shows when the file is opened.
void makeParents(const std::string& hostPath)
{
    for (size_t pos = hostPath.find('/', 1); pos != std::string::npos; pos = hostPath.find('/', pos + 1))
        ::mkdir(hostPath.substr(0, pos).c_str(), 0755);
}

} // namespace

TempDir::TempDir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder: " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() { removeTree(m_path); }

std::string TempDir::file(const std::string& relative) const { return m_path + "/" + relative; }

void removeTree(const std::string& hostPath)
{
    // FTW_PHYS: never follow links out of the tree; FTW_DEPTH: children before their folder.
    ::nftw(hostPath.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

bool writeFile(const std::string& hostPath, const std::string& content)
{
    makeParents(hostPath);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

std::string readFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace zel::test
