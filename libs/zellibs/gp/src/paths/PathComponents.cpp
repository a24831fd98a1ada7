/*
 * Cuts text at backslashes into non-empty parts and moves a cursor over them, starting at the last
 * part, or at the first through fromFront(). The cursor may stand one step outside either end,
 * where current() returns an empty string instead of a part.
 */
#include "gp/PathComponents.h"

namespace ZEL::GP {

namespace {

const std::string kNone;

} // namespace

PathComponents::PathComponents(const std::string& text)
{
    std::string part;
    for (char c : text) {
        if (c != '\\') {
            part += c;
        } else if (!part.empty()) {
            m_parts.push_back(std::move(part));
            part.clear();
        }
    }
    if (!part.empty())
        m_parts.push_back(std::move(part));
    // Signed, so that text without parts gives -1, the position before the front; "a\b" gives 1.
    m_index = static_cast<std::ptrdiff_t>(m_parts.size()) - 1;
}

PathComponents PathComponents::fromFront(const std::string& text)
{
    PathComponents components(text);
    components.m_index = 0;
    return components;
}

const std::string& PathComponents::current() const
{
    if (m_index < 0 || m_index >= static_cast<std::ptrdiff_t>(m_parts.size()))
        return kNone;
    return m_parts[static_cast<std::size_t>(m_index)];
}

void PathComponents::previous()
{
    if (m_index >= 0)
        --m_index;
}

void PathComponents::next()
{
    if (m_index < static_cast<std::ptrdiff_t>(m_parts.size()))
        ++m_index;
}

} // namespace ZEL::GP
