#pragma once

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace ZEL::GP {
class Path;
class Stream;
} // namespace ZEL::GP

namespace zelxml {

// First of the three 32-bit values in front of XML saved with a header (" LMX" in file order).
constexpr std::uint32_t kStreamMagic = 1481460768;
constexpr std::uint32_t kStreamFormat = 1;

// Holds at most one DOM document: parsed from bytes (then it belongs to its parser) or created
// empty (then it belongs to the holder). Parse, create and load release the previous document
// first. Nothing throws out of it; parse errors leave no document (or what the parser built before
// the error), so callers test element(). Single-threaded. Before the layer is initialised (and
// after it is terminated) parse, create, load and save do nothing and give false.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Always true once the layer is started; the document may be none afterwards.
    bool parse(const std::vector<std::uint8_t>& bytes);
    bool parse(const void* data, std::size_t size);
    // A new document whose root element has the given name (no namespace, no document type).
    bool create(const std::string& rootName);
    // index -1: the root element; another index: that child of the document when it is an element.
    bool element(xercesc::DOMElement*& out, int index) const;
    void release();

    // Loads `length` bytes from the stream's position; with length 0 the header is read first (the
    // magic, a format of at most 1, the length). Fails when fewer bytes arrive than announced.
    bool loadFromStream(ZEL::GP::Stream& stream, std::uint32_t length);
    // Writes the pretty-printed document, with the three header values in front (in the stream's
    // byte order) when asked; false when the stream took fewer bytes than written.
    bool saveToStream(ZEL::GP::Stream& stream, bool withHeader) const;

    xercesc::DOMDocument* domDocument() const { return m_document; }

private:
    xercesc::DOMDocument* m_document = nullptr;
    std::unique_ptr<xercesc::XercesDOMParser> m_parser; // owns a parsed document
};

// The document pretty-printed, in the serializer's default encoding; false without a document.
bool serialize(const Document& document, std::vector<std::uint8_t>& out);

// Whole files, or items inside container files, opened through ZEL::GP::FileStream. A file that
// cannot be opened, or read in full, gives false.
bool loadFromFile(Document& document, const ZEL::GP::Path& path);
// Without header. The path needs a file type and its folder must exist. A container item is
// refused: containers are only read here, and a write through an item would run past its end.
bool saveToFile(const Document& document, const ZEL::GP::Path& path);

} // namespace zelxml
