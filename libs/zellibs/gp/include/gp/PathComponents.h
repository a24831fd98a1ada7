#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ZEL::GP {

// Walks the backslash-separated components of a text one at a time. Runs of backslashes count as one
// separator; leading and trailing backslashes yield no empty component. The current component is
// empty once the walk has passed either end. Components of any length are kept whole.
class PathComponents {
public:
    // Starts at the last component; previous() moves towards the front.
    explicit PathComponents(const std::string& text);
    // Starts at the first component; next() moves towards the back.
    static PathComponents fromFront(const std::string& text);

    const std::string& current() const;
    bool atEnd() const { return current().empty(); }
    void previous();
    void next();

private:
    std::vector<std::string> m_parts;
    std::ptrdiff_t m_index = -1;
};

} // namespace ZEL::GP
