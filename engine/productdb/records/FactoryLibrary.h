#pragma once

#include "productdb/records/RelevanceTable.h"
#include "productdb/values/VersionRange.h"

#include <commons/UPID.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace ZEL::PX3 {

namespace JSON {
class Object;
}

// A content library that comes with a product, for a range of the product's versions.
struct FactoryLibraryDeclaration {
    enum DirectoryMode : std::uint32_t {
        SubFolder = 0,
        Registry = 1
    };

    FactoryLibraryDeclaration(); // open range, a fresh UPID, nothing else

    VersionRange range;
    zel::commons::UPID upid;
    std::string name;
    std::string directory;
    std::uint32_t directoryMode = SubFolder;
    RelevanceTable relevance;
    bool declaredInFull = false;
};

// The factory-library declarations of a record or a flavour, by range; a later declaration with
// an equal range replaces the earlier one.
class SupportsFactoryLibrary {
public:
    // One "FactoryLibrary" element: the short form (its text is the name) or the full form
    // (children "UPID", "Name", "Directory" with mode "registry"/"subdir", "Relevance"). True when
    // a declaration was stored.
    bool readFactoryLibraryXml(const xercesc::DOMElement* element);
    // The JSON form is accepted and not used: the "FactoryLibrary" array is walked, nothing kept.
    void readFactoryLibraryJson(const JSON::Object& object) const;
    // One "FactoryLibrary" child per declaration, in range order. The UPID is not written.
    void writeFactoryLibrariesXml(xercesc::DOMElement* element) const;

    // The first declaration whose range holds the version (a null version: the first one), or
    // a shared empty declaration (no name) when none does.
    const FactoryLibraryDeclaration& declarationFor(const zel::commons::VersionNumber& version) const;

    const std::map<VersionRange, FactoryLibraryDeclaration>& factoryLibraries() const { return m_factoryLibraries; }
    void clearFactoryLibraries() { m_factoryLibraries.clear(); }

private:
    std::map<VersionRange, FactoryLibraryDeclaration> m_factoryLibraries;
};

} // namespace ZEL::PX3
