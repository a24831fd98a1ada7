#pragma once

#include <engine/JSON.h>
#include <zelxml/Document.h>

#include <memory>
#include <string>

// Documents for the reader and writer tests: XML parsed by the real XML layer, JSON read by the
// engine's own reader, and both written back to text and read again for round trips.
namespace productdb_test {

// Holds one parsed or created XML document.
class Xml {
public:
    // The root element of the parsed text; none when it does not parse.
    xercesc::DOMElement* parse(const std::string& text);
    // A new document with an empty root element of that name.
    xercesc::DOMElement* create(const std::string& rootName);
    // The document as text, and parsed again into this holder; the new root element.
    xercesc::DOMElement* reparse();
    std::string text() const;

private:
    zelxml::Document m_document;
};

// The object a JSON text parses to; none when it does not parse or is no object.
std::shared_ptr<ZEL::PX3::JSON::Object> parseJson(const std::string& text);
// An object written out in the dialect and read back.
std::shared_ptr<ZEL::PX3::JSON::Object> reparseJson(const ZEL::PX3::JSON::Object& object);
std::string jsonText(const ZEL::PX3::JSON::Object& object);

} // namespace productdb_test
