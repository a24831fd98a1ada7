#pragma once

#include "productdb/records/PlatformValues.h"

#include <engine/JSON.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ZEL::PX3 {

// Which of the members that the record readers look up a record object holds, found in one walk
// over its members. A look-up in the object is a search of its member map by a newly built text,
// and most of the names a reader asks for are members a given record does not have; this answers
// those without a search. Names the index does not know are reported present, so that the object
// is asked.
class RecordMembers {
public:
    explicit RecordMembers(const JSON::Object& object) : m_object(object)
    {
        for (const auto& member : object.members())
            if (const unsigned slot = slotOf(member.first.data(), member.first.size()); slot != unknown)
                m_present |= std::uint64_t(1) << slot;
    }

    const JSON::Object& object() const { return m_object; }
    bool has(const char* name) const { return has(name, std::strlen(name)); }
    bool has(const std::string& name) const { return has(name.data(), name.size()); }

private:
    static constexpr unsigned unknown = 64;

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
            return is("Item", 4) ? 0 : is("hash", 4) ? 1 : is("Name", 4) ? 2 : is("Logo", 4) ? 3 : is("UPID", 4) ? 4
                 : is("Type", 4) ? 5 : is("Icon", 4) ? 6 : unknown;
        case 5:
            return is("Value", 5) ? 7 : is("SNPID", 5) ? 8 : unknown;
        case 6:
            return is("Vendor", 6) ? 9 : is("Header", 6) ? 10 : is("RegKey", 6) ? 11 : unknown;
        case 7:
            return is("Version", 7) ? 12 : is("BinName", 7) ? 13 : is("Members", 7) ? 14 : is("Company", 7) ? 15
                 : is("Website", 7) ? 16 : unknown;
        case 8:
            return is("ShopLink", 8) ? 17 : is("ScanMode", 8) ? 18 : is("Flavours", 8) ? 19 : is("HostMode", 8) ? 20 : unknown;
        case 9:
            return is("Timestamp", 9) ? 21 : is("Relevance", 9) ? 22 : is("PoweredBy", 9) ? 23 : is("AuthAppID", 9) ? 24
                 : is("PluginIDs", 9) ? 25 : unknown;
        case 10:
            return is("ZPLEnabled", 10) ? 26 : is("Visibility", 10) ? 27 : unknown;
        case 11:
            return is("BundleValue", 11) ? 28 : unknown;
        case 12:
            return is("InternalName", 12) ? 29 : is("Supersession", 12) ? 30 : unknown;
        case 13:
            return is("ProductFamily", 13) ? 31 : is("FileExtension", 13) ? 32 : unknown;
        case 14:
            return is("FactoryLibrary", 14) ? 33 : unknown;
        case 15:
            return is("ProductSpecific", 15) ? 34 : unknown;
        default:
            return unknown;
        }
    }

    const JSON::Object& m_object;
    std::uint64_t m_present = 0;
};

// The per-platform readers on the index: an absent member is answered without a search.
template <typename T>
bool readPlatformValue(const RecordMembers& members, const char* name, T& out)
{
    return members.has(name) && readPlatformValue(members.object(), name, out);
}

} // namespace ZEL::PX3
