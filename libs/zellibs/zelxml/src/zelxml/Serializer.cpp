/*
 * Turns a Document into XML bytes with Xerces' serializer and carries such bytes to streams and
 * files and back. The whole XML is collected in memory first, because the optional stream header
 * in front of it states its length. Files are written without that header, and loading one
 * measures it and passes the length to loadFromStream. The file functions and serialize need the
 * started library and return false without it.
 */
#include "zelxml/Document.h"

#include "init_xml/Started.h"
#include "zelxml/Utf.h"
#include "zelxml/VectorFormatTarget.h"

#include <gp/Assertion.h>
#include <gp/FileStream.h>

#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace zelxml {

// Appends to out without clearing it, so pass an empty vector. On false, don't use what out holds.
bool serialize(const Document& document, std::vector<std::uint8_t>& out)
{
    if (!document.domDocument() || !detail::started())
        return false;
    DOMImplementation* implementation =
        DOMImplementationRegistry::getDOMImplementation(detail::toXml("LS").c_str());
    if (!implementation)
        return false;
    // Declared outside the try block so that both can be released after an exception too.
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    bool written = false;
    try {
        serializer = implementation->createLSSerializer();
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        output = implementation->createLSOutput();
        // The output gets just the target's address, so the write has to finish while target is in
        // scope.
        VectorFormatTarget target(out);
        output->setByteStream(&target);
        // No encoding is set, so the serializer's default applies.
        written = serializer->write(document.domDocument(), output);
    } catch (...) {
        written = false;
    }
    if (output)
        output->release();
    if (serializer)
        serializer->release();
    return written;
}

bool Document::saveToStream(ZEL::GP::Stream& stream, bool withHeader) const
{
    std::vector<std::uint8_t> bytes;
    if (!serialize(*this, bytes))
        return false;
    if (withHeader) {
        // The header's length field has 32 bits, so the size is checked before a byte is written.
        if (bytes.size() > 0xFFFFFFFFu)
            ZEL::GP::assertionFailed("src/zelxml", 886);
        // Three 32-bit fields make a 12-byte header; the last one counts the XML alone, without
        // the header.
        stream.writeUInt32(kStreamMagic);
        stream.writeUInt32(kStreamFormat);
        stream.writeUInt32(std::uint32_t(bytes.size()));
    }
    // A header write that failed leaves the storage unusable, so this write then takes nothing.
    return stream.write(bytes.data(), bytes.size()) == bytes.size();
}

// Drops the old document first, so a failed load leaves none behind.
bool loadFromFile(Document& document, const ZEL::GP::Path& path)
{
    document.release();
    if (!detail::started())
        return false;
    ZEL::GP::FileStream stream;
    if (!stream.open(path, ZEL::GP::OpenRead, ZEL::GP::LockNone))
        return false;
    ZEL::GP::IStorage& storage = *stream.storage();
    storage.seek(std::int64_t(0), ZEL::GP::SeekEnd);
    // The full position: a file beyond 4 GiB must not pass as the few bytes its low half counts.
    const std::int64_t length = storage.tell();
    // An empty file passes this check with length 0, the value that the tests use for a stream
    // with a header in front.
    if (length < 0 || length > std::int64_t(0xFFFFFFFFu))
        return false;
    // Measuring left the position at the end; without this seek the load would find no bytes.
    storage.seek(std::int64_t(0), ZEL::GP::SeekBegin);
    return document.loadFromStream(stream, std::uint32_t(length));
}

// Refuses a path with a subPath, which names an item inside a container file, before it opens
// anything.
bool saveToFile(const Document& document, const ZEL::GP::Path& path)
{
    if (!path.subPath.empty() || !detail::started())
        return false;
    ZEL::GP::FileStream stream;
    if (!stream.open(path, ZEL::GP::OpenWrite, ZEL::GP::LockNone))
        return false;
    const bool saved = document.saveToStream(stream, false);
    stream.close();
    return saved;
}

} // namespace zelxml
