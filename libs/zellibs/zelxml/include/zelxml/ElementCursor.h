#pragma once

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zelxml {

// Walks the child and sibling elements of a document by tag name and records what it did not find.
// The anchor is where lookups start; the current node is the one the text operations read and
// write. A failed lookup appends "<document>:<ancestors...>:<anchor>:<wanted name>" to the missing
// list while collecting is on (it is at construction). Valid while its document lives.
class ElementCursor {
public:
    explicit ElementCursor(xercesc::DOMElement* element);

    // Descends to the anchor's first element child of that name; false (anchor unchanged) when the
    // anchor has no such child.
    bool toFirstChild(const char* name);
    bool findChild(const std::string& name);
    // From `node`, moves to the next element sibling of that name; on a match `node` and the
    // anchor become it.
    bool toNextSibling(const char* name, xercesc::DOMNode*& node);
    bool toNextSiblingNamed(const std::string& name, xercesc::DOMNode*& node);
    // The anchor's parent becomes the anchor and the current node.
    void toParent();
    // `node` moves to its parent; unchanged when it has none.
    void toParentNode(xercesc::DOMNode*& node);
    // Appends a new child element to `node` (the current node when none) and moves `node` to it.
    void addChild(xercesc::DOMNode*& node, const char* name);
    void addChildNamed(xercesc::DOMNode*& node, const std::string& name);

    // The last text child's value; false when the node has no children at all.
    static bool text(const xercesc::DOMNode* node, std::string& out);
    // The same for the current node.
    bool textInto(std::string& out) const;
    std::string textOrEmpty() const;
    void textString(std::string& out) const;
    // Decimal numbers at the front of the current node's text; 0 when there is none.
    void textAsInt32(std::int32_t& out) const;
    void textAsUInt32(std::uint32_t& out) const;

    static void setText(xercesc::DOMNode* node, const std::string& text);
    void setTextString(const std::string& text);
    void setTextInt(std::int32_t value);
    void setTextNumber(std::uint32_t value);

    static bool nameIs(const xercesc::DOMNode* node, const char* name);

    void recordMissing(const std::string& name);
    const std::vector<std::string>& missing() const { return m_missing; }
    void setCollect(bool collect) { m_collect = collect; }

    xercesc::DOMNode* current() const { return m_current; }
    xercesc::DOMNode* anchor() const { return m_anchor; }

private:
    std::vector<std::string> m_missing;
    xercesc::DOMNode* m_current = nullptr;
    xercesc::DOMNode* m_anchor = nullptr;
    bool m_collect = true;
};

} // namespace zelxml
