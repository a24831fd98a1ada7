#pragma once

#include <gp/Assertion.h>

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace zelxml {

// First of the three 32-bit values in front of XML saved with a header (" LMX" in file order).
constexpr std::uint32_t kStreamMagic = 1481460768;
constexpr std::uint32_t kStreamFormat = 1;

// Holds at most one DOM document: parsed from bytes (then it belongs to its parser) or created
// empty (then it belongs to the holder). Parse, create and load release the previous document
// first. Nothing throws out of it; parse errors leave no document (or what the parser built before
// the error), so callers test element(). Single-threaded; the layer must be initialised.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Always true; the document may be none afterwards.
    bool parse(const std::vector<std::uint8_t>& bytes);
    bool parse(const void* data, std::size_t size);
    // A new document whose root element has the given name (no namespace, no document type).
    bool create(const std::string& rootName);
    // index -1: the root element; another index: that child of the document when it is an element.
    bool element(xercesc::DOMElement*& out, int index) const;
    void release();

    // The stream forms take a stream of the platform library (read, write and the typed 32-bit
    // values in the stream's byte order), such as ZEL::GP::Stream.
    //
    // Loads `length` bytes from the stream's position; with length 0 the header is read first (the
    // magic, a format of at most 1, the length). Fails when fewer bytes arrive than announced.
    template <class Stream>
    bool loadFromStream(Stream& stream, std::uint32_t length);
    // Writes the pretty-printed document, with the three header values in front when asked; false
    // when the stream took fewer bytes than written.
    template <class Stream>
    bool saveToStream(Stream& stream, bool withHeader) const;

    xercesc::DOMDocument* domDocument() const { return m_document; }

private:
    // Reads up to `length` bytes in pieces (so a hostile length allocates no more than arrives) and
    // parses them when all came.
    template <class Stream>
    bool readAndParse(Stream& stream, std::uint32_t length);

    xercesc::DOMDocument* m_document = nullptr;
    std::unique_ptr<xercesc::XercesDOMParser> m_parser; // owns a parsed document
};

// The document pretty-printed, in the serializer's default encoding; false without a document.
bool serialize(const Document& document, std::vector<std::uint8_t>& out);

// Whole files by Windows path text (mapped to the host as the platform does). A file that cannot
// be opened, or read in full, gives false.
bool loadFromFile(Document& document, const std::string& path);
// Without header; the folder must exist.
bool saveToFile(const Document& document, const std::string& path);

template <class Stream>
bool Document::loadFromStream(Stream& stream, std::uint32_t length)
{
    release();
    if (length == 0) {
        if (stream.readUInt32() != kStreamMagic)
            return false;
        if (stream.readUInt32() > kStreamFormat)
            return false;
        length = stream.readUInt32();
    }
    return readAndParse(stream, length);
}

template <class Stream>
bool Document::readAndParse(Stream& stream, std::uint32_t length)
{
    try {
        std::vector<std::uint8_t> bytes;
        constexpr std::uint32_t kPiece = 64 * 1024;
        while (bytes.size() < length) {
            const std::size_t have = bytes.size();
            const std::size_t want = std::min<std::size_t>(kPiece, length - have);
            bytes.resize(have + want);
            const auto got = stream.read(bytes.data() + have, want);
            if (got != want)
                return false;
        }
        return parse(bytes);
    } catch (...) {
        return false;
    }
}

template <class Stream>
bool Document::saveToStream(Stream& stream, bool withHeader) const
{
    std::vector<std::uint8_t> bytes;
    if (!serialize(*this, bytes))
        return false;
    if (withHeader) {
        if (bytes.size() > 0xFFFFFFFFu)
            ZEL::GP::assertionFailed("src/zelxml", 886);
        stream.writeUInt32(kStreamMagic);
        stream.writeUInt32(kStreamFormat);
        stream.writeUInt32(std::uint32_t(bytes.size()));
    }
    return stream.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace zelxml
