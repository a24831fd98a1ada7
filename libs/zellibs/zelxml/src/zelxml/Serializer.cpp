#include "zelxml/Document.h"

#include "zelxml/Utf.h"
#include "zelxml/VectorFormatTarget.h"

#include <oslayer/HostPath.h>

#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <memory>

using namespace xercesc;

namespace zelxml {

bool serialize(const Document& document, std::vector<std::uint8_t>& out)
{
    if (!document.domDocument())
        return false;
    DOMImplementation* implementation =
        DOMImplementationRegistry::getDOMImplementation(detail::toXml("LS").c_str());
    if (!implementation)
        return false;
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    bool written = false;
    try {
        serializer = implementation->createLSSerializer();
        serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        output = implementation->createLSOutput();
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

bool loadFromFile(Document& document, const std::string& path)
{
    document.release();
    const auto host = zel::os::toHostPath(path);
    if (!host)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(host->c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    if (std::ferror(file.get()))
        return false;
    return document.parse(bytes);
}

bool saveToFile(const Document& document, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!serialize(document, bytes))
        return false;
    const auto host = zel::os::toHostPath(path);
    if (!host)
        return false;
    std::FILE* file = std::fopen(host->c_str(), "wb");
    if (!file)
        return false;
    const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && complete;
}

} // namespace zelxml
