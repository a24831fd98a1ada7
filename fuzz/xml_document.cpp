// The XML layer over hostile bytes: a document that parses prints, and nothing throws out of the
// layer. Read from a Unicode encoding, the print parses again to the same document (the same
// elements, attributes and texts; pretty printing only adds white space between elements). A
// document declared in another encoding prints in that encoding (the layer sets none), and the
// converters of some, such as UTF-7, do not read back what they wrote; the system writes only
// documents it created, which print in UTF-8.
#include "StartedLibrary.h"

#include <zelxml/Document.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string text(const XMLCh* value)
{
    return value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The element tree with its attributes in name order and its texts without white space, which is
// all that printing keeps.
void canonical(const xercesc::DOMNode* node, std::u16string& out)
{
    out += u'<';
    out += text(node->getNodeName());
    if (const xercesc::DOMNamedNodeMap* attributes = node->getAttributes()) {
        std::vector<std::pair<std::u16string, std::u16string>> sorted;
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
            sorted.emplace_back(text(attributes->item(i)->getNodeName()), text(attributes->item(i)->getNodeValue()));
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [name, value] : sorted)
            out += u' ' + name + u"=\"" + value + u'"';
    }
    out += u'>';
    for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        switch (child->getNodeType()) {
        case xercesc::DOMNode::ELEMENT_NODE:
            canonical(child, out);
            break;
        case xercesc::DOMNode::TEXT_NODE:
        case xercesc::DOMNode::CDATA_SECTION_NODE:
            for (char16_t c : text(child->getNodeValue()))
                if (!isSpace(c))
                    out += c;
            break;
        default:
            break;
        }
    }
    out += u"</>";
}

std::string narrow(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool inUnicode(const xercesc::DOMDocument* document)
{
    std::u16string name = text(document->getInputEncoding());
    for (char16_t& c : name)
        c = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    return name.empty() || name == u"UTF-8" || name.rfind(u"UTF-16", 0) == 0 || name == u"UTF16";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zelxml::Document document;
    fuzz::check(document.parse(data, size), "parse answers true for every input");
    xercesc::DOMElement* root = nullptr;
    if (!document.element(root, -1))
        return 0;

    std::vector<std::uint8_t> printed;
    fuzz::check(zelxml::serialize(document, printed), "a parsed document prints");
    if (!inUnicode(document.domDocument()))
        return 0;
    zelxml::Document again;
    again.parse(printed);
    xercesc::DOMElement* secondRoot = nullptr;
    fuzz::check(again.element(secondRoot, -1), "the print of a document parses again", narrow(printed));
    std::u16string before;
    std::u16string after;
    canonical(root, before);
    canonical(secondRoot, after);
    fuzz::check(before == after, "the print of a document parses to another document", narrow(printed));
    return 0;
}
