// The XML layer over hostile bytes: a document that parses prints, the print parses again to a
// document that prints the same, and nothing throws out of the layer.
#include "StartedLibrary.h"

#include <zelxml/Document.h>

#include <string>
#include <vector>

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
    zelxml::Document again;
    again.parse(printed);
    xercesc::DOMElement* secondRoot = nullptr;
    fuzz::check(again.element(secondRoot, -1), "the print of a document parses again",
                std::string(printed.begin(), printed.end()));
    std::vector<std::uint8_t> reprinted;
    fuzz::check(zelxml::serialize(again, reprinted), "a reparsed document prints");
    fuzz::check(reprinted == printed, "printing a reparsed print changes it",
                std::string(printed.begin(), printed.end()) + "\n--- against ---\n"
                    + std::string(reprinted.begin(), reprinted.end()));
    return 0;
}
