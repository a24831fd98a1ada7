#pragma once

#include <string>

namespace zel::test {

// A fresh host folder below TMPDIR, removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

private:
    std::string m_path;
};

// Removes a host folder tree without following symbolic links.
void removeTree(const std::string& hostPath);
// Writes a whole file (creating parent folders); returns false on failure.
bool writeFile(const std::string& hostPath, const std::string& content);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& hostPath);

} // namespace zel::test
