#include "zelxml/Document.h"

#include "init_xml/Started.h"
#include "zelxml/Utf.h"

#include <gp/Stream.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>

using namespace xercesc;

namespace zelxml {

namespace {

// Reads `length` bytes in pieces, so that a hostile length allocates no more than actually arrives;
// false when fewer come.
bool readAll(ZEL::GP::Stream& stream, std::uint32_t length, std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kPiece = 64 * 1024;
    while (bytes.size() < length) {
        const std::size_t have = bytes.size();
        const std::size_t want = std::min<std::size_t>(kPiece, length - have);
        bytes.resize(have + want);
        if (stream.read(bytes.data() + have, want) != want)
            return false;
    }
    return true;
}

// Product files hold a handful of internal entities at most; nested ones that expand past this many
// are a hostile document and would otherwise cost seconds and hundreds of megabytes.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

} // namespace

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
    if (!detail::started())
        return false;
    try {
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        auto parser = std::make_unique<XercesDOMParser>();
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setLoadExternalDTD(false);
        // Documents come from install media and the service: an external entity must never make the
        // parser open a file or URL it names, so it fails like any other unresolvable entity.
        parser->setDisableDefaultEntityResolution(true);
        parser->setSecurityManager(&security);
        // The whole size: the memory source takes XMLSize_t, so nothing beyond 4 GiB is cut off.
        MemBufInputSource source(static_cast<const XMLByte*>(data), size, "XMLParser", false);
        parser->parse(source);
        if (parser->getErrorCount() == 0) {
            m_document = parser->getDocument();
            parser->setSecurityManager(nullptr); // the manager lives only as long as this parse
            m_parser = std::move(parser);
        }
    } catch (...) {
        // XML, DOM and other exceptions alike: a fatal error leaves no document.
    }
    return true;
}

bool Document::loadFromStream(ZEL::GP::Stream& stream, std::uint32_t length)
{
    release();
    if (!detail::started())
        return false;
    if (length == 0) {
        if (stream.readUInt32() != kStreamMagic)
            return false;
        if (stream.readUInt32() > kStreamFormat)
            return false;
        length = stream.readUInt32();
    }
    try {
        std::vector<std::uint8_t> bytes;
        return readAll(stream, length, bytes) && parse(bytes);
    } catch (...) {
        return false; // out of memory
    }
}

bool Document::create(const std::string& rootName)
{
    release();
    if (!detail::started())
        return false;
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
