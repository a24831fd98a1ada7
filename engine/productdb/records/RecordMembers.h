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
// without a search, and finds the member (the first child of the name) where there is one. Names
// the index does not know are reported present, so that the record is asked.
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
        : m_element(element)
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
                if (const unsigned slot = slotOf(name, size); slot != unknown) {
                    const std::uint64_t bit = std::uint64_t(1) << slot;
                    if (m_present & bit)
                        m_several |= bit;
                    else
                        m_elements[slot] = static_cast<const xercesc::DOMElement*>(child);
                    m_present |= bit;
                }
        }
    }

    // The object indexed; only for an index made from one.
    const JSON::Object& object() const { return *m_object; }
    // The object's member of that name, found without a search when the index knows the name.
    const JSON::Value* find(const char* name) const
    {
        const unsigned slot = slotOf(name, std::strlen(name));
        if (slot == unknown)
            return m_object->find(name);
        return (m_present >> slot & 1) != 0 ? m_values[slot] : nullptr;
    }
    // The element's children of that name, their first found without a walk when the index knows
    // the name; only for an index made from an element.
    NamedChildren children(const char* name) const
    {
        const unsigned slot = slotOf(name, std::strlen(name));
        if (slot == unknown)
            return namedChildren(m_element, name);
        const bool present = (m_present >> slot & 1) != 0;
        return NamedChildren{present ? m_elements[slot] : nullptr, name, (m_several >> slot & 1) != 0};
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

    struct Known {
        const char* text;
        unsigned slot;
    };

    // The names of one length compared at that length, known to the compiler, so that each
    // compare is a load or two rather than a call.
    template <std::size_t N, std::size_t M>
    static unsigned among(const char* name, const Known (&names)[M])
    {
        for (const Known& known : names)
            if (std::memcmp(name, known.text, N) == 0)
                return known.slot;
        return unknown;
    }

    // The names told apart by length first, so that a name costs one to seven short compares.
    static unsigned slotOf(const char* name, std::size_t size)
    {
        static constexpr Known four[] = {{"Item", 0}, {"hash", 1}, {"Name", 2}, {"Logo", 3}, {"UPID", 4}, {"Type", 5}, {"Icon", 6}};
        static constexpr Known five[] = {{"Value", 7}, {"SNPID", 8}};
        static constexpr Known six[] = {{"Vendor", 9}, {"Header", 10}, {"RegKey", 11}};
        static constexpr Known seven[] = {{"Version", 12}, {"BinName", 13}, {"Members", 14}, {"Company", 15}, {"Website", 16},
            {"Flavour", 35}, {"Upgrade", 37}};
        static constexpr Known eight[] = {{"ShopLink", 17}, {"ScanMode", 18}, {"Flavours", 19}, {"HostMode", 20}, {"PluginID", 36}};
        static constexpr Known nine[] = {{"Timestamp", 21}, {"Relevance", 22}, {"PoweredBy", 23}, {"AuthAppID", 24}, {"PluginIDs", 25}};
        static constexpr Known ten[] = {{"ZPLEnabled", 26}, {"Visibility", 27}};
        static constexpr Known eleven[] = {{"BundleValue", 28}};
        static constexpr Known twelve[] = {{"InternalName", 29}, {"Supersession", 30}, {"FlavourValue", 38}};
        static constexpr Known thirteen[] = {{"ProductFamily", 31}, {"FileExtension", 32}};
        static constexpr Known fourteen[] = {{"FactoryLibrary", 33}};
        static constexpr Known fifteen[] = {{"ProductSpecific", 34}};
        switch (size) {
        case 4: return among<4>(name, four);
        case 5: return among<5>(name, five);
        case 6: return among<6>(name, six);
        case 7: return among<7>(name, seven);
        case 8: return among<8>(name, eight);
        case 9: return among<9>(name, nine);
        case 10: return among<10>(name, ten);
        case 11: return among<11>(name, eleven);
        case 12: return among<12>(name, twelve);
        case 13: return among<13>(name, thirteen);
        case 14: return among<14>(name, fourteen);
        case 15: return among<15>(name, fifteen);
        default: return unknown;
        }
    }

    static constexpr unsigned slots = 39;

    const JSON::Object* m_object = nullptr;
    const xercesc::DOMElement* m_element = nullptr;
    std::uint64_t m_present = 0;
    std::uint64_t m_several = 0;
    // A slot holds something only while its bit in m_present is set: the index is made for each
    // record read, and leaving the slots unset saves clearing them.
    std::array<const JSON::Value*, slots> m_values;
    std::array<const xercesc::DOMElement*, slots> m_elements;
};

// Whether a member's name is that name: told by the length first, then compared at a length the
// compiler knows, where a comparison of the texts would call a compare of their bytes for every
// name a walk passes.
template <std::size_t N>
bool memberNamed(const std::string& name, const char (&text)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), text, N - 1) == 0;
}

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
    return readPlatformValue(source.members.children(name), out);
}

} // namespace ZEL::PX3
