/*
 * Gives a resource its lookup key and its folder path, and writes or checks the XML that describes
 * it. Folder paths are put together from parts that each pass through safeFolderName.
 * matchesMetaXml reads the elements that writeXml produces, takes over the version found there and
 * compares vendor, name and type without regard to case, using just the child elements meant for
 * the running system.
 */
#include "engine/ResourceDescriptor.h"

#include "engine/Requirement.h"

#include <gp/Digest.h>
#include <gp/Text.h>
#include <oslayer/AsciiText.h>
#include <zelxml/Document.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Nodes.h>

#include <algorithm>
#include <cctype>

namespace ZEL::PX3 {

namespace {

std::string lowered(std::string text)
{
    try {
        ZEL::GP::toLower(text);
    } catch (const std::out_of_range&) {
        // Malformed UTF-8 compares byte by byte, ASCII letters folded.
        text = zel::os::asciiLower(std::move(text));
    }
    return text;
}

// The text of the last child element of that name that admits the running system.
bool lastPlatformText(const xercesc::DOMElement* root, const char* name, std::string& out)
{
    bool found = false;
    for (const xercesc::DOMNode* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !zelxml::nameEquals(node, name))
            continue;
        if (!matchesPlatformXml(runningOsVersion(), node))
            continue;
        std::string text;
        zelxml::ElementCursor::text(node, text);
        out = text;
        found = true;
    }
    return found;
}

// Dots and path separators are not in the set, so one folder name can neither climb to a parent
// folder nor split into two levels.
bool keepsCharacter(unsigned char c)
{
    return c == ' ' || c == '+' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')
        || (c >= 'a' && c <= 'z');
}

} // namespace

// Vendor "A" and name "B" give "A|B"; without a vendor the name stands alone, with no bar.
std::string resourceLevelKey(const ResourceDescriptor& descriptor)
{
    if (descriptor.vendor.empty())
        return descriptor.name;
    return descriptor.vendor + "|" + descriptor.name;
}

std::string resourceFolderPath(const ResourceDescriptor& descriptor)
{
    std::string path;
    if (!descriptor.vendor.empty())
        path = safeFolderName(descriptor.vendor) + "\\";
    return path + safeFolderName(descriptor.name) + "\\";
}

std::string safeFolderName(const std::string& text)
{
    // Each marker becomes a single '|'. The filter below drops that character, so it shows just in
    // the digest.
    static const std::string separator = "[location-separator]";
    std::string replaced;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, separator.size(), separator) == 0) {
            replaced += '|';
            at += separator.size();
        } else {
            replaced += text[at++];
        }
    }
    std::string kept;
    for (const char c : replaced)
        if (keepsCharacter(static_cast<unsigned char>(c)))
            kept += c;
    // The digest keeps apart names that shrink to the same letters: "a.b" becomes "ab_" and its
    // digest, while "ab" stays "ab". Lower-casing comes after this comparison, so case alone adds
    // no digest, and "AB" and "ab" share a folder.
    if (kept != text)
        kept += "_" + ZEL::GP::digestHexOfText(replaced, ZEL::GP::DigestMd5);
    std::transform(kept.begin(), kept.end(), kept.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return kept;
}

// Converts each part between backslashes by itself. Empty parts vanish, so leading and doubled
// separators do too, and a result that is not empty ends in a backslash.
std::string safeRelativePath(const std::string& text)
{
    std::string path;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last part has no separator after it, so its end is capped at the text's size; start
        // then moves past the size and ends the loop.
        const std::size_t end = std::min(text.find('\\', start), text.size());
        if (end > start)
            path += safeFolderName(text.substr(start, end - start)) + "\\";
        start = end + 1;
    }
    return path;
}

bool ResourceDescriptor::writeXml(zelxml::Document& document) const
{
    document.create("resource");
    xercesc::DOMElement* root = nullptr;
    if (!document.element(root, -1) || root == nullptr)
        return false;
    zelxml::setAttribute(root, "version", version.toString(4));
    xercesc::DOMElement* child = nullptr;
    // The element is left out for an empty vendor, and matchesMetaXml reads its absence as an
    // empty vendor.
    if (!vendor.empty())
        zelxml::createChildElement(root, "vendor", &vendor, child);
    zelxml::createChildElement(root, "name", &name, child);
    zelxml::createChildElement(root, "type", &type, child);
    return true;
}

bool ResourceDescriptor::matchesMetaXml(const zelxml::Document& document)
{
    xercesc::DOMElement* root = nullptr;
    if (!document.element(root, -1) || root == nullptr || !zelxml::nameEquals(root, "resource"))
        return false;
    std::string versionText;
    if (!zelxml::attributeValue(root, "version", versionText))
        return false;
    // The version is replaced before anything is compared, so it stays changed even when the
    // result is false.
    version = zel::commons::VersionNumber::fromString(ZEL::GP::stripNonAscii(versionText));
    std::string fileVendor, fileName, fileType;
    // The result is ignored on purpose: a missing vendor leaves the text empty, which matches a
    // descriptor without a vendor. Name and type must be present.
    lastPlatformText(root, "vendor", fileVendor);
    if (!lastPlatformText(root, "name", fileName) || !lastPlatformText(root, "type", fileType))
        return false;
    std::string ownType = type;
    ZEL::GP::trimWhitespace(ownType, false, false, true, true);
    return lowered(fileVendor) == lowered(vendor) && lowered(fileName) == lowered(name)
        && lowered(fileType) == lowered(ownType);
}

} // namespace ZEL::PX3
