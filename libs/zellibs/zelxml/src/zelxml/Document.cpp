#include "zelxml/Document.h"

#include "zelxml/Utf.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

using namespace xercesc;

namespace zelxml {

Document::Document() = default;

Document::~Document()
{
    release();
}

void Document::release()
{
    if (m_parser) {
        // A parsed document goes with its parser.
        m_parser.reset();
    } else if (m_document) {
        m_document->release();
    }
    m_document = nullptr;
}

bool Document::parse(const std::vector<std::uint8_t>& bytes)
{
    return parse(bytes.data(), bytes.size());
}

bool Document::parse(const void* data, std::size_t size)
{
    release();
    try {
        auto parser = std::make_unique<XercesDOMParser>();
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setLoadExternalDTD(false);
        // The whole size: the memory source takes XMLSize_t, so nothing beyond 4 GiB is cut off.
        MemBufInputSource source(static_cast<const XMLByte*>(data), size, "XMLParser", false);
        parser->parse(source);
        if (parser->getErrorCount() == 0) {
            m_document = parser->getDocument();
            m_parser = std::move(parser);
        }
    } catch (...) {
        // XML, DOM and other exceptions alike: a fatal error leaves no document.
    }
    return true;
}

bool Document::create(const std::string& rootName)
{
    release();
    try {
        DOMImplementation* implementation =
            DOMImplementationRegistry::getDOMImplementation(detail::toXml("Core").c_str());
        if (!implementation)
            return false;
        m_document = implementation->createDocument(nullptr, detail::toXml(rootName).c_str(), nullptr);
    } catch (...) {
        m_document = nullptr;
        return false;
    }
    return m_document != nullptr;
}

bool Document::element(DOMElement*& out, int index) const
{
    if (!m_document)
        return false;
    if (index == -1) {
        for (DOMNode* child = m_document->getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
                out = static_cast<DOMElement*>(child);
                return true;
            }
        }
        return false;
    }
    if (index < 0)
        return false;
    DOMNode* child = m_document->getChildNodes()->item(XMLSize_t(index));
    if (!child || child->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    out = static_cast<DOMElement*>(child);
    return true;
}

} // namespace zelxml
