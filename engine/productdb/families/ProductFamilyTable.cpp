#include "productdb/families/ProductFamilyTable.h"

#include "productdb/values/TextCase.h"

#include <mutex>

namespace ZEL::PX3 {

std::string normaliseFamilyKey(const std::string& text)
{
    std::string key = text;
    if (key.size() > 2) {
        // A short trailing word ("Foo Bar 2", "Foo 12") names an edition of the same family.
        const std::size_t tail = key.size() - 3;
        const std::size_t blank = key.find(' ', tail);
        if (blank != std::string::npos)
            key.erase(blank);
    }
    std::string compact;
    compact.reserve(key.size());
    for (char c : key)
        if (c != ' ')
            compact.push_back(c);
    return lowerCaseCopy(compact);
}

std::uint32_t ProductFamilyTable::numberOf(const std::string& text) const
{
    if (text.empty())
        return 0;
    const std::string key = normaliseFamilyKey(text);
    std::shared_lock lock(m_mutex);
    const auto& byKey = m_families.get<ByKey>();
    const auto found = byKey.find(key);
    return found == byKey.end() ? 0 : found->number;
}

std::string ProductFamilyTable::nameOf(std::uint32_t number) const
{
    std::shared_lock lock(m_mutex);
    const auto& byNumber = m_families.get<ByNumber>();
    const auto found = byNumber.find(number);
    return found == byNumber.end() ? std::string() : found->key;
}

void ProductFamilyTable::add(std::uint32_t number, const std::string& text)
{
    // A text of blanks alone ("   ", "  ab") has no key: stored, it would give its number a name
    // that no lookup of a real text can reach.
    Family family{normaliseFamilyKey(text), number};
    if (family.key.empty())
        return;
    std::unique_lock lock(m_mutex);
    m_families.insert(std::move(family)); // refused by either unique index when taken
}

std::size_t ProductFamilyTable::size() const
{
    std::shared_lock lock(m_mutex);
    return m_families.size();
}

void buildProductFamilyTable(ProductFamilyTable& table)
{
    static const struct {
        std::uint32_t number;
        const char* key;
    } builtIn[] = {
#include "BuiltInFamilies.inc"
    };
    for (const auto& family : builtIn)
        table.add(family.number, family.key);
}

ProductFamilyTable& productFamilyTable()
{
    struct Built {
        Built() { buildProductFamilyTable(table); }
        ProductFamilyTable table;
    };
    static Built built;
    return built.table;
}

} // namespace ZEL::PX3
