#pragma once

#include "productdb/updates/UpdateInfo2.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <memory>

namespace ZEL::PX3 {

struct UpdateListEntry {
    zel::commons::UPID updateId;
    std::int32_t type = 0;
    // Shared by every copy of the list: the filter works on a copy and reads the same records.
    std::shared_ptr<UpdateInfo2> info;
    // The order of adding: among equal types the type order, kept by every copy.
    std::uint64_t sequence = 0;
};

struct ByUpdateId {};
struct ByType {};

// Unique by update id in UPID order; by type, a new entry goes after the entries of equal type.
using UpdateList = boost::multi_index_container<
    UpdateListEntry,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<boost::multi_index::tag<ByUpdateId>,
            boost::multi_index::member<UpdateListEntry, zel::commons::UPID, &UpdateListEntry::updateId>>,
        boost::multi_index::ordered_non_unique<boost::multi_index::tag<ByType>,
            boost::multi_index::member<UpdateListEntry, std::int32_t, &UpdateListEntry::type>>>>;

} // namespace ZEL::PX3
