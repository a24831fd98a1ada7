/*
 * Walks a Xerces DOM tree with two pointers, m_anchor and m_current. Child searches start below
 * the anchor and a hit moves both pointers to it, so successive findChild calls go deeper until
 * toParent climbs back one level. The text getters and setters without a node argument work on
 * m_current, the others on the node they are given. Searches that miss can leave a path in
 * m_missing, for which m_collect must be set.
 */
#include "zelxml/ElementCursor.h"

#include "zelxml/Nodes.h"
#include "zelxml/Utf.h"

using namespace xercesc;

namespace zelxml {

ElementCursor::ElementCursor(DOMElement* element)
    : m_current(element)
    , m_anchor(element) {}

bool ElementCursor::toFirstChild(const char* name)
{
    return findChild(name ? std::string(name) : std::string());
}

// Tests the anchor's direct element children in document order. Under
// <Data><Product><Name/><Version/>, findChild("Product") and then findChild("Name") land on Name;
// Version is found next only after toParent, because it is Name's sibling and not its child.
bool ElementCursor::findChild(const std::string& name)
{
    DOMNode* node = m_anchor;
    // Only children count: an anchor without element children has none of that name, however the
    // anchor or its siblings are called.
    if (!toFirstChildElement(node)) {
        recordMissing(name);
        m_current = m_anchor;
        return false;
    }
    m_current = node;
    while (!nameEquals(m_current, name)) {
        if (!toNextSiblingElement(m_current)) {
            recordMissing(name);
            // The loop has left m_current on the last child it tested; without this reset, text
            // calls after a miss would act on that unrelated child.
            m_current = m_anchor;
            return false;
        }
    }
    m_anchor = m_current;
    return true;
}

bool ElementCursor::toNextSibling(const char* name, DOMNode*& node)
{
    return toNextSiblingNamed(name ? std::string(name) : std::string(), node);
}

// Starts from the caller's node, not from the cursor, and doesn't test that node itself, so
// passing the last hit again steps through repeated elements. On a miss neither node nor the
// cursor moves.
bool ElementCursor::toNextSiblingNamed(const std::string& name, DOMNode*& node)
{
    DOMNode* sibling = node;
    while (toNextSiblingElement(sibling)) {
        if (nameEquals(sibling, name)) {
            node = sibling;
            m_anchor = m_current = sibling;
            return true;
        }
    }
    recordMissing(name);
    return false;
}

// Climbs from the anchor. The topmost node has no parent and stays the anchor, so extra calls do
// no harm.
void ElementCursor::toParent()
{
    if (!m_anchor) {
        m_current = nullptr;
        return;
    }
    if (DOMNode* parent = m_anchor->getParentNode())
        m_anchor = parent;
    m_current = m_anchor;
}

void ElementCursor::toParentNode(DOMNode*& node)
{
    // Must stay qualified: the plain name would find this member again instead of the namespace
    // function. The cursor itself doesn't move.
    zelxml::toParentNode(node);
}

void ElementCursor::addChild(DOMNode*& node, const char* name)
{
    addChildNamed(node, name ? std::string(name) : std::string());
}

// A null node means the new element goes below m_current. On success node becomes the new child,
// so a second call with the same variable nests one level deeper; on failure it keeps its value.
void ElementCursor::addChildNamed(DOMNode*& node, const std::string& name)
{
    DOMElement* child = nullptr;
    createChildElement(node ? node : m_current, name, nullptr, child);
    if (child)
        node = child;
}

// Takes the last direct text node: <a>x<b/>y</a> gives "y". A node without children returns false
// and leaves out alone, while one whose children include no text returns true with an empty
// string.
bool ElementCursor::text(const DOMNode* node, std::string& out)
{
    if (!node || !node->hasChildNodes())
        return false;
    const DOMNode* last = nullptr;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE)
            last = child;
    }
    out = last ? detail::fromXml(last->getNodeValue()) : std::string();
    return true;
}

bool ElementCursor::textInto(std::string& out) const
{
    return text(m_current, out);
}

// Drops the result of text(), so a null node, a childless one and one without text all read as
// empty.
std::string ElementCursor::textOrEmpty() const
{
    std::string out;
    text(m_current, out);
    return out;
}

void ElementCursor::textString(std::string& out) const
{
    out = textOrEmpty();
}

// Overwrites out in every case; missing or non-numeric text gives 0.
void ElementCursor::textAsInt32(std::int32_t& out) const
{
    out = toInt(textOrEmpty());
}

void ElementCursor::textAsUInt32(std::uint32_t& out) const
{
    out = toUInt(textOrEmpty());
}

void ElementCursor::setText(DOMNode* node, const std::string& text)
{
    setNodeText(node, text);
}

void ElementCursor::setTextString(const std::string& text)
{
    setNodeText(m_current, text);
}

void ElementCursor::setTextInt(std::int32_t value)
{
    setNodeText(m_current, std::to_string(value));
}

void ElementCursor::setTextNumber(std::uint32_t value)
{
    setNodeText(m_current, toText(value));
}

bool ElementCursor::nameIs(const DOMNode* node, const char* name)
{
    return name && nameEquals(node, name);
}

// Reads the path from m_anchor, so callers must record a miss before they move the anchor.
void ElementCursor::recordMissing(const std::string& name)
{
    if (!m_collect)
        return;
    std::string chain = name;
    // Prepends each ancestor up to the document node, so a miss of Path below Product gives
    // "#document:Data:Product:Path".
    for (const DOMNode* node = m_anchor; node; node = node->getParentNode())
        chain = nodeName(node) + ":" + chain;
    m_missing.push_back(chain);
}

} // namespace zelxml
