#pragma once

#include <commons/VersionNumber.h>

#include <string>

namespace zelxml {
class Document;
}

namespace ZEL::PX3 {

// The identity of one installed resource set: written to its meta file and compared with it.
struct ResourceDescriptor {
    zel::commons::VersionNumber version;
    std::string vendor; // empty for the maker's own products
    std::string name; // product name
    std::string type; // resource type text

    // Makes the document anew: "resource" with "version" (four numbers), "vendor" when there is
    // one, "name" and "type". False when no root element came of it.
    bool writeXml(zelxml::Document& document) const;
    // True when the document is a meta file of this set: root "resource" with a "version" (which
    // this descriptor takes), and "vendor", "name" and "type" equal to this one's, letter case
    // aside. Of repeated elements the last one that admits the running system counts; a missing
    // vendor is an empty one, a missing name or type no match.
    bool matchesMetaXml(const zelxml::Document& document);
};

// The key of a resource set's level in the resource cache: vendor + "|" + name, or the name alone
// when the vendor is empty.
std::string resourceLevelKey(const ResourceDescriptor& descriptor);
// The set's folder below a resource type's folder: the vendor's folder name and a backslash when
// there is a vendor, then the name's folder name and a backslash.
std::string resourceFolderPath(const ResourceDescriptor& descriptor);

// One key part as a folder or file name: "[location-separator]" becomes "|", every character but
// blanks, "+", "-", "_", digits and ASCII letters is dropped, and when that changed the text, "_"
// and the MD5 of the text after the first step (lower-case hexadecimal) follow; all lower-cased.
// The result never holds a separator, a drive or a dot, so it cannot leave the folder it is put in.
std::string safeFolderName(const std::string& text);
// Each non-empty part of a backslash-separated path through safeFolderName, each followed by a
// backslash.
std::string safeRelativePath(const std::string& text);

} // namespace ZEL::PX3
