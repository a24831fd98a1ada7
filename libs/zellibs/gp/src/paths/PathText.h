#pragma once

#include <string>

namespace ZEL::GP {
class Path;
}

namespace ZEL::GP::detail {

// The text without its malformed UTF-8 sequences, as a round trip through UTF-16 leaves it.
std::string dropInvalidUtf8(const std::string& text);
// UTF-16 form of UTF-8 text; malformed sequences are dropped.
std::u16string toUtf16Dropping(const std::string& text);

// An entry of a listed folder as a path: the file `name` in `folder` (a Directory path), or with
// asFolder the folder `name` in it. The same path as clearing `out`, setting folder's text as its
// directory and then name as its file name (or folder text + name as the directory), built from the
// folder's parts, which are split and checked already: only the name is checked.
void setFolderEntry(Path& out, const Path& folder, const std::string& name, bool asFolder);

} // namespace ZEL::GP::detail
