// Sizes and file information of a path.
#include "gp/Path.h"

#include "files/ContainerItems.h"

#include "oslayer/Files.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace ZEL::GP {

namespace {

// File times count 100-nanosecond steps from 1601, so ten make a microsecond; the remainder is
// dropped, and 25 steps become 2 microseconds.
boost::posix_time::ptime fromFileTime(std::uint64_t fileTime)
{
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1601, 1, 1));
    return epoch + boost::posix_time::microseconds(static_cast<std::int64_t>(fileTime / 10));
}

} // namespace

// Returns 0 for an empty file as well as for one that cannot be found.
std::uint64_t Path::size() const
{
    if (kind == File && !subPath.empty())
        return detail::containerItemSize(*this).value_or(0);
    const auto record = zel::os::findFileRecord(fullText);
    return record ? record->size : 0;
}

bool Path::fileInfo(FileInformation& out) const
{
    std::string text = fullText;
    // Removes the trailing backslash of a folder, so "C:\a\" is looked up as "C:\a".
    if (kind == Directory && !text.empty())
        text.pop_back();
    // A folder cannot be opened this way; its record comes from the find call, in whole seconds.
    auto record = zel::os::fileRecordByHandle(text);
    if (!record)
        record = zel::os::findFileRecord(text);
    if (!record)
        return false;
    out.created = fromFileTime(record->created);
    out.modified = fromFileTime(record->modified);
    out.lastUsed = fromFileTime(record->accessed);
    // Rounds to the nearest KiB: 511 bytes give 0, 512 give 1 and 1536 give 2.
    out.sizeKiB = static_cast<std::uint32_t>((record->size + 512) / 1024);
    // Holds the size modulo 4 GiB.
    out.sizeLow = static_cast<std::uint32_t>(record->size & 0xFFFFFFFFu);
    out.attributes = record->attributes & 0x7u;
    return true;
}

} // namespace ZEL::GP
