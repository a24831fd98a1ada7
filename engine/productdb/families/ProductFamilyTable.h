#pragma once

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <shared_mutex>
#include <string>

namespace ZEL::PX3 {

// Key text of a product family as the table stores it: a trailing word of at most two characters
// after a blank is dropped ("Foo Bar 2" is "foobar"), blanks are removed, letters lower-cased.
std::string normaliseFamilyKey(const std::string& text);

// The process-wide one-to-one map between product-family key texts and family numbers.
//
// Shared by the thread that reads product-info records (which adds pairs) and every thread that
// looks families up, so it guards itself: lookups share a lock, adds take it alone, and answers are
// copies. Pairs are never removed.
class ProductFamilyTable {
public:
    struct Family {
        std::string key;
        std::uint32_t number;
    };

    // 0 for an empty text or a key that is not in the table.
    std::uint32_t numberOf(const std::string& text) const;
    // Empty for a number that is not in the table.
    std::string nameOf(std::uint32_t number) const;
    // Adds (normalised text, number) unless the normalised text is empty or the key or the number
    // is taken.
    void add(std::uint32_t number, const std::string& text);
    std::size_t size() const;

private:
    struct ByNumber {};
    struct ByKey {};
    using Families = boost::multi_index_container<
        Family,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::tag<ByNumber>,
                boost::multi_index::member<Family, std::uint32_t, &Family::number>>,
            boost::multi_index::ordered_unique<boost::multi_index::tag<ByKey>,
                boost::multi_index::member<Family, std::string, &Family::key>>>>;

    mutable std::shared_mutex m_mutex;
    Families m_families;
};

// The built-in pairs (the maker's product lines, "driver" 24 and "3rdparty" 500).
void buildProductFamilyTable(ProductFamilyTable& table);
// The single table of the process, built with the built-in pairs on first use.
ProductFamilyTable& productFamilyTable();

} // namespace ZEL::PX3
