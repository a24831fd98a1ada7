#pragma once

#include "productdb/records/PlatformValues.h"

#include <engine/JSON.h>

#include <xercesc/dom/DOMElement.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace ZEL::PX3 {

// Which of the members that the record readers look up a record object (or the child elements a
// record element) holds, found in one walk over them. A look-up in the object is a search of its
// member map by a newly built text, one in the element a walk over all its children, and most of
// the names a reader asks for are members a given record does not have; this answers those
// without a search. Names the index does not know are reported present, so that the record is
// asked.
class RecordMembers {
public:
    explicit RecordMembers(const JSON::Object& object)
        : m_object(&object)
    {
        for (const auto& member : object.members())
            if (const unsigned slot = mark(member.first.data(), member.first.size()); slot != unknown)
                m_values[slot] = &member.second;
    }

    explicit RecordMembers(const xercesc::DOMElement* element)
    {
        char name[16];
        for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
                continue;
            // Every known name is short ASCII; a longer or other name is none of them.
            const XMLCh* text = child->getNodeName();
            std::size_t size = 0;
            for (; text && text[size] != 0 && size < sizeof name; ++size) {
                if (text[size] > 0x7F)
                    break;
                name[size] = static_cast<char>(text[size]);
            }
            if (text && size < sizeof name && text[size] == 0)
                mark(name, size);
        }
    }

    // The object indexed; only for an index made from one.
    const JSON::Object& object() const { return *m_object; }
    // The object's member of that name, found without a search when the index knows the name.
    const JSON::Value* find(const char* name) const
    {
        const unsigned slot = slotOf(name, std::strlen(name));
        return slot == unknown ? m_object->find(name) : m_values[slot];
    }
    bool has(const char* name) const { return has(name, std::strlen(name)); }
    bool has(const std::string& name) const { return has(name.data(), name.size()); }

private:
    static constexpr unsigned unknown = 64;

    unsigned mark(const char* name, std::size_t size)
    {
        const unsigned slot = slotOf(name, size);
        if (slot != unknown)
            m_present |= std::uint64_t(1) << slot;
        return slot;
    }

    bool has(const char* name, std::size_t size) const
    {
        const unsigned slot = slotOf(name, size);
        return slot == unknown || (m_present >> slot & 1) != 0;
    }

    // The names told apart by length first, so that a name costs one to three short compares.
    static unsigned slotOf(const char* name, std::size_t size)
    {
        auto is = [name](const char* candidate, std::size_t length) { return std::memcmp(name, candidate, length) == 0; };
        switch (size) {
        case 4:
            return is("Item", 4) ? 0 : is("hash", 4) ? 1
                : is("Name", 4)                      ? 2
                : is("Logo", 4)                      ? 3
                : is("UPID", 4)                      ? 4
                : is("Type", 4)                      ? 5
                : is("Icon", 4)                      ? 6
                                                     : unknown;
        case 5:
            return is("Value", 5) ? 7 : is("SNPID", 5) ? 8
                                                       : unknown;
        case 6:
            return is("Vendor", 6) ? 9 : is("Header", 6) ? 10
                : is("RegKey", 6)                        ? 11
                                                         : unknown;
        case 7:
            return is("Version", 7) ? 12 : is("BinName", 7) ? 13
                : is("Members", 7)                          ? 14
                : is("Company", 7)                          ? 15
                : is("Website", 7)                          ? 16
                : is("Flavour", 7)                          ? 35
                                                            : unknown;
        case 8:
            return is("ShopLink", 8) ? 17 : is("ScanMode", 8) ? 18
                : is("Flavours", 8)                           ? 19
                : is("HostMode", 8)                           ? 20
                : is("PluginID", 8)                           ? 36
                                                              : unknown;
        case 9:
            return is("Timestamp", 9) ? 21 : is("Relevance", 9) ? 22
                : is("PoweredBy", 9)                            ? 23
                : is("AuthAppID", 9)                            ? 24
                : is("PluginIDs", 9)                            ? 25
                                                                : unknown;
        case 10:
            return is("ZPLEnabled", 10) ? 26 : is("Visibility", 10) ? 27
                                                                    : unknown;
        case 11:
            return is("BundleValue", 11) ? 28 : unknown;
        case 12:
            return is("InternalName", 12) ? 29 : is("Supersession", 12) ? 30
                                                                        : unknown;
        case 13:
            return is("ProductFamily", 13) ? 31 : is("FileExtension", 13) ? 32
                                                                          : unknown;
        case 14:
            return is("FactoryLibrary", 14) ? 33 : unknown;
        case 15:
            return is("ProductSpecific", 15) ? 34 : unknown;
        default:
            return unknown;
        }
    }

    static constexpr unsigned slots = 37;

    const JSON::Object* m_object = nullptr;
    std::uint64_t m_present = 0;
    std::array<const JSON::Value*, slots> m_values{};
};

// The per-platform readers on the index: an absent member is answered without a search.
template <typename T>
bool readPlatformValue(const RecordMembers& members, const char* name, T& out)
{
    return readPlatformValue(members.find(name), out);
}

// A record element with the index of its children, for the readers written once for both forms.
struct IndexedElement {
    const xercesc::DOMElement* element;
    const RecordMembers& members;
};

template <typename T>
bool readPlatformValue(const IndexedElement& source, const char* name, T& out)
{
    return source.members.has(name) && readPlatformValue(source.element, name, out);
}

} // namespace ZEL::PX3
