/*
 * Keeps the content libraries declared for a product, keyed by version range, and finds the one
 * that applies to a version. Reading XML builds a declaration in a local variable and stores it
 * only after its checks have passed, so a refused element leaves the map as it was. Writing walks
 * the same map and gives each declaration back in its short or full form. Lookup returns
 * references into the map, so a caller must not keep one across a clear.
 */
#include "productdb/records/FactoryLibrary.h"

#include "productdb/records/PlatformValues.h"
#include "productdb/values/TextCase.h"
#include "productdb/values/XmlElements.h"

#include <engine/JSON.h>
#include <gp/Text.h>
#include <zelxml/Nodes.h>

#include <stdexcept>

namespace ZEL::PX3 {

using zel::commons::UPID;

namespace {

UPID freshUpid()
{
    try {
        return UPID::random();
    } catch (const std::exception&) {
        return UPID(); // no random source: the declaration stays without identity
    }
}

} // namespace

FactoryLibraryDeclaration::FactoryLibraryDeclaration()
    : upid(freshUpid()) {}

bool SupportsFactoryLibrary::readFactoryLibraryXml(const xercesc::DOMElement* element)
{
    if (!element || !zelxml::nameEquals(element, "FactoryLibrary"))
        return false;
    VersionRange range;
    if (!range.readXml(element))
        return false;
    FactoryLibraryDeclaration declaration;
    // A Name child is what marks the full form. Without one, UPID, Directory and Relevance are not
    // looked at and the element's own text is the name.
    if (const xercesc::DOMElement* name = firstChildElement(element, "Name")) {
        declaration.declaredInFull = true;
        declaration.range = range;
        std::string upidText;
        if (readPlatformText(element, "UPID", upidText) && !upidText.empty()) {
            UPID upid;
            try {
                upid = UPID::fromString(upidText);
            } catch (const std::exception&) {
            }
            // Text that cannot be parsed leaves this local UPID null, and the fresh one made by
            // the constructor then stays in place.
            if (!upid.isNull())
                declaration.upid = upid;
        }
        declaration.name = elementText(name);
        if (declaration.name.empty())
            return false;
        if (const xercesc::DOMElement* directory = firstChildElement(element, "Directory")) {
            declaration.directory = elementText(directory);
            // Lower-casing lets "Registry" match as well. Registry mode needs a directory text and
            // refuses the element without it; any other mode stays SubFolder, where an empty
            // directory is accepted.
            if (lowerCaseCopy(zelxml::attributeCopy(directory, "mode")) == "registry") {
                if (declaration.directory.empty())
                    return false;
                declaration.directoryMode = FactoryLibraryDeclaration::Registry;
            }
        }
        declaration.relevance.readXml(element);
    } else {
        std::string text = elementText(element);
        ZEL::GP::trimWhitespace(text, true, true, true, true);
        if (text.empty())
            return false;
        declaration.name = text;
    }
    m_factoryLibraries.insert_or_assign(range, std::move(declaration));
    return true;
}

void SupportsFactoryLibrary::readFactoryLibraryJson(const JSON::Object& object) const
{
    std::shared_ptr<JSON::Array> libraries;
    if (!object.getArray("FactoryLibrary", libraries) || !libraries)
        return;
    for (std::size_t i = 0; i < libraries->size(); ++i) {
        std::shared_ptr<JSON::Object> library;
        libraries->getObject(i, library); // accepted; the JSON form declares nothing yet
    }
}

void SupportsFactoryLibrary::writeFactoryLibrariesXml(xercesc::DOMElement* element) const
{
    for (const auto& [range, declaration] : m_factoryLibraries) {
        xercesc::DOMElement* library = addChildElement(element, "FactoryLibrary");
        if (!library)
            return;
        range.writeXml(library);
        // The short form has only a name, written as the element's text so that it is read back as
        // the short form.
        if (!declaration.declaredInFull) {
            zelxml::setNodeText(library, declaration.name);
            continue;
        }
        addTextChild(library, "Name", declaration.name);
        xercesc::DOMElement* directory = addTextChild(library, "Directory", declaration.directory);
        if (!directory)
            continue;
        zelxml::setAttribute(directory, "mode", declaration.directoryMode == FactoryLibraryDeclaration::Registry ? "registry" : "subdir");
        declaration.relevance.writeXml(library);
    }
}

const FactoryLibraryDeclaration& SupportsFactoryLibrary::declarationFor(const zel::commons::VersionNumber& version) const
{
    // Ranges may overlap, and then the order of the map decides which one wins, not the order of
    // declaration.
    for (const auto& [range, declaration] : m_factoryLibraries)
        if (range.contains(version))
            return declaration;
    static const FactoryLibraryDeclaration none = [] {
        FactoryLibraryDeclaration empty;
        // The constructor draws a random UPID, so it is reset here to keep the shared empty result
        // without identity.
        empty.upid = UPID();
        return empty;
    }();
    return none;
}

} // namespace ZEL::PX3
