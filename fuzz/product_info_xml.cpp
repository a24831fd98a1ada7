// Product-info records in XML over hostile documents: readers never throw, and a record that was
// read writes out as a "Product" element that reads again.
#include "StartedLibrary.h"

#include <productdb/records/ProductInfo.h>
#include <zelxml/Document.h>
#include <zelxml/Nodes.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

namespace {

void readRecord(const xercesc::DOMElement* element)
{
    try {
        ZEL::PX3::ProductInfo record;
        if (!record.readXml(element))
            return;
        record.computeChecksum();
        zelxml::Document written;
        fuzz::check(written.create("Product"), "no document to write into");
        xercesc::DOMElement* product = nullptr;
        written.element(product, -1);
        record.writeXml(product);
        std::vector<std::uint8_t> text;
        fuzz::check(zelxml::serialize(written, text), "a written record does not print");
        zelxml::Document reread;
        reread.parse(text);
        xercesc::DOMElement* again = nullptr;
        fuzz::check(reread.element(again, -1), "a written record is no XML", std::string(text.begin(), text.end()));
        ZEL::PX3::ProductInfo back;
        fuzz::check(back.readXml(again), "a written record does not read again", std::string(text.begin(), text.end()));
    } catch (...) {
        fuzz::fail("a record reader or writer threw");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zelxml::Document document;
    document.parse(data, size);
    xercesc::DOMElement* root = nullptr;
    if (!document.element(root, -1))
        return 0;
    readRecord(root);
    // A hints file holds its records as children of its root.
    xercesc::DOMNode* child = root;
    int records = 0;
    for (bool more = zelxml::toFirstChildElement(child); more && records < 16; more = zelxml::toNextSiblingElement(child)) {
        if (zelxml::nameEquals(child, "Product")) {
            readRecord(static_cast<xercesc::DOMElement*>(child));
            ++records;
        }
    }
    return 0;
}
