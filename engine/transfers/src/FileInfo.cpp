/*
 * Turns a metalink XML document into a list of downloadable files and back, and decides whether
 * such a list may be used. readMetalink is lenient: it skips sources, hashes and sizes it can't
 * use and still returns true. validateList is the strict step that refuses a whole list over one
 * incomplete entry, so it belongs between reading and downloading. writeMetalink builds the same
 * structure from a list without validating it.
 */
#include "transfers/FileInfo.h"

#include <gp/Text.h>
#include <zelxml/Document.h>
#include <zelxml/Nodes.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace ZEL::PX3 {

namespace {

// Joins the direct text and CDATA children, because a parser may split one value over several
// nodes: `12<![CDATA[34]]>` gives "1234". Text inside nested elements is left out.
std::string rawTextOf(const xercesc::DOMNode* node)
{
    std::string text;
    for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::TEXT_NODE || child->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE) {
            const XMLCh* value = child->getNodeValue();
            char* utf8 = xercesc::XMLString::transcode(value);
            text += utf8;
            // The transcoded copy is allocated by Xerces and owned by the caller, so it has to go
            // back through XMLString::release on each pass.
            xercesc::XMLString::release(&utf8);
        }
    return text;
}

std::string textOf(const xercesc::DOMNode* node)
{
    std::string text = rawTextOf(node);
    ZEL::GP::trimWhitespace(text, true, true, true, true);
    return text;
}

// A size is decimal digits, with XML white space around them, that fit 64 bits. Signs, inner
// spaces, trailing characters or an overflow leave the entry without a size, so that
// validateList refuses it instead of downloading with a made-up length.
bool readSize(const std::string& text, std::uint64_t& size)
{
    const auto xmlSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && xmlSpace(text[first]))
        ++first;
    while (end > first && xmlSpace(text[end - 1]))
        --end;
    // Empty or all-blank text ends here; without this test the loop below would run zero times and
    // report a size of 0.
    if (first == end)
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = first; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, so the value can't wrap. With 1844674407370955161 read so far,
        // a next digit 5 gives exactly UINT64_MAX and passes, while a 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Written only on success, so a failed call leaves the caller's number as it was.
    size = value;
    return true;
}

// The element's local name, so that the metalink namespace prefix (if any) does not matter.
std::string localName(const xercesc::DOMNode* node)
{
    std::string name = zelxml::nodeName(node);
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Sources a download can use: the checksum, which comes over the service's authenticated
// connection, makes a plain-http mirror harmless.
bool acceptableSource(const std::string& url)
{
    const std::string scheme = url.substr(0, url.find("://"));
    return url.find("://") != std::string::npos && (scheme == "http" || scheme == "https" || scheme == "HTTP" || scheme == "HTTPS");
}

// Accepts 64 lower-case hex digits only. readMetalink lowers hash values before storing them; a
// list built in another way has to do the same to pass validateList.
bool sha256Text(const std::string& text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Accepts a name only if it is a single path component: no separators, no colon (as in a drive
// letter), no control characters and neither of the dot directories.
bool plainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, don't turn negative and fall
    // under the control character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

} // namespace

// Returns false only for a null or differently named root, and then leaves the list untouched.
// Otherwise the list is replaced, possibly by an empty one, and true says nothing about whether
// the entries are complete.
bool FileInfo::readMetalink(const xercesc::DOMElement* root, std::vector<FileInfo>& files)
{
    if (root == nullptr || localName(root) != "metalink")
        return false;
    files.clear();
    for (const xercesc::DOMNode* node = root->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || localName(node) != "file")
            continue;
        FileInfo file;
        zelxml::attributeValue(node, "name", file.name);
        for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
                continue;
            const std::string name = localName(child);
            if (name == "size") {
                file.hasSize = readSize(rawTextOf(child), file.size);
                // The last size element counts. An earlier valid one may already have set the
                // number, so a bad one after it has to clear it.
                if (!file.hasSize)
                    file.size = 0;
            } else if (name == "hash") {
                std::string type;
                zelxml::attributeValue(child, "type", type);
                std::string value = textOf(child);
                try {
                    ZEL::GP::toLower(type);
                    ZEL::GP::toLower(value);
                } catch (const std::exception&) {
                    // A hash whose type or value can't be lowered is dropped alone; if it was the
                    // sha-256 one, validateList later refuses the list for lacking it.
                    continue;
                }
                file.hashes.emplace(type, value);
            } else if (name == "url") {
                Source source;
                source.url = textOf(child);
                // An unusable address costs only that source; the entry keeps its other mirrors.
                if (!acceptableSource(source.url))
                    continue;
                std::string priority;
                if (zelxml::attributeValue(child, "priority", priority))
                    source.priority = zelxml::toInt(priority);
                zelxml::attributeValue(child, "location", source.location);
                file.sources.push_back(source);
            }
        }
        files.push_back(std::move(file));
    }
    return true;
}

// All or nothing: each entry needs a plain name, a size, a well-formed sha-256 and at least one
// usable source. An empty list is refused too.
bool FileInfo::validateList(const std::vector<FileInfo>& files)
{
    if (files.empty())
        return false;
    std::set<std::string> names;
    for (const FileInfo& file : files) {
        if (!plainName(file.name) || file.sources.empty() || !file.hasSize)
            return false;
        const auto sha = file.hashes.find("sha-256");
        if (sha == file.hashes.end() || !sha256Text(sha->second))
            return false;
        // One usable source is enough. readMetalink has already filtered its sources, so this
        // matters for lists built by other callers.
        if (std::none_of(file.sources.begin(), file.sources.end(), [](const Source& s) { return acceptableSource(s.url); }))
            return false;
        std::string lower = file.name;
        try {
            ZEL::GP::toLower(lower);
        } catch (const std::exception&) {
            return false;
        }
        // Names are compared in lower case, so "A.bin" and "a.bin" count as duplicates; on a file
        // system that ignores case they would be the same file.
        if (!names.insert(lower).second)
            return false;
    }
    return true;
}

// The output string is assigned only after serialization succeeds, so on failure the caller keeps
// its old text.
bool FileInfo::writeMetalink(const std::vector<FileInfo>& files, std::string& document)
{
    zelxml::Document xml;
    xercesc::DOMElement* root = nullptr;
    if (!xml.create("metalink") || !xml.element(root, -1) || root == nullptr)
        return false;
    zelxml::setAttribute(root, "xmlns", "urn:ietf:params:xml:ns:metalink");
    for (const FileInfo& file : files) {
        xercesc::DOMElement* element = nullptr;
        zelxml::createChildElement(root, "file", nullptr, element);
        if (element == nullptr)
            return false;
        zelxml::setAttribute(element, "name", file.name);
        xercesc::DOMElement* child = nullptr;
        // Testing the flag and not the number keeps a real zero-length file apart from one without
        // a known size. The latter gets no size element, so it would fail validateList after being
        // read back.
        if (file.hasSize) {
            const std::string size = std::to_string(file.size);
            zelxml::createChildElement(element, "size", &size, child);
            if (child == nullptr)
                return false;
        }
        for (const auto& [type, value] : file.hashes) {
            zelxml::createChildElement(element, "hash", &value, child);
            if (child == nullptr)
                return false;
            zelxml::setAttribute(child, "type", type);
        }
        for (const Source& source : file.sources) {
            zelxml::createChildElement(element, "url", &source.url, child);
            if (child == nullptr)
                return false;
            zelxml::setAttribute(child, "priority", std::to_string(source.priority));
            if (!source.location.empty())
                zelxml::setAttribute(child, "location", source.location);
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!zelxml::serialize(xml, bytes))
        return false;
    document.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace ZEL::PX3
