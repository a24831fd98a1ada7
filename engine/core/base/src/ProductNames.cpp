/*
 * Translates product types and plugin formats between their names and their numbers. Each kind has
 * one constant table, built at first use and indexed both by name and by number, so that nameOf
 * and numberOf serve both. An unknown number gives an empty string and an unknown name gives 0, so
 * 0 must stay unused as a number in the tables.
 */
#include "engine/ProductNames.h"

#include <gp/Text.h>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

namespace ZEL::PX3 {

namespace {

namespace bmi = boost::multi_index;

struct NameRow {
    std::string name;
    std::int32_t number;
};

struct ByName {};
struct ByNumber {};

// One row per name, several names per number ("content" and "3rdparty").
using NameTable = bmi::multi_index_container<
    NameRow,
    bmi::indexed_by<
        bmi::ordered_unique<bmi::tag<ByName>, bmi::member<NameRow, std::string, &NameRow::name>>,
        bmi::ordered_non_unique<bmi::tag<ByNumber>, bmi::member<NameRow, std::int32_t, &NameRow::number>>>>;

const NameTable& productTypes()
{
    static const NameTable table{
        {"app", 1},
        {"utility", 2},
        {"content", 4},
        {"3rdparty", 4},
        {"plugin", 8},
        {"driver", 16},
        {"bundle", 32},
    };
    return table;
}

// The numbers are single bits, so that formats can be combined in a mask; 255 is the sum of all
// eight.
const NameTable& pluginFormats()
{
    static const NameTable table{
        {"All", 255},
        {"Standalone", 1},
        {"VST", 2},
        {"VST64", 4},
        {"AU", 16},
        {"RTAS", 8},
        {"AAX", 32},
        {"AAX64", 64},
        {"DXi", 128},
    };
    return table;
}

std::string nameOf(const NameTable& table, std::int32_t number)
{
    // Several rows may share a number, and this lookup returns just one of them. A shared number
    // therefore has to be settled before the call, as productTypeName does for 4.
    const auto& byNumber = table.get<ByNumber>();
    const auto found = byNumber.find(number);
    return found == byNumber.end() ? std::string() : found->name;
}

std::int32_t numberOf(const NameTable& table, const std::string& name)
{
    const auto& byName = table.get<ByName>();
    const auto found = byName.find(name);
    return found == byName.end() ? 0 : found->number;
}

} // namespace

std::string productTypeName(std::int32_t type)
{
    // Two names share 4; the records and the writers use "content".
    if (type == 4)
        return "content";
    return nameOf(productTypes(), type);
}

// Case does not matter here: "Plugin" gives 8. A name that cannot be folded to lower case counts
// as unknown.
std::int32_t productTypeFromName(const std::string& name)
{
    std::string lower = name;
    try {
        ZEL::GP::toLower(lower);
    } catch (const std::exception&) {
        return 0;
    }
    return numberOf(productTypes(), lower);
}

std::string pluginFormatName(std::int32_t format)
{
    return nameOf(pluginFormats(), format);
}

// The name must match in case, unlike a product type: "VST" gives 2, "vst" gives 0.
std::int32_t pluginFormatFromName(const std::string& name)
{
    return numberOf(pluginFormats(), name);
}

} // namespace ZEL::PX3
