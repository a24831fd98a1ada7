/*
 * Turns texts into the numbers used for download types, file types, target directories, variants
 * and statuses. The five public functions differ only in the table they hand to lookUp, which
 * lower-cases the text and scans the table for it. Adding a text therefore means adding a table
 * row, and no function changes.
 */
#include "productdb/updates/UpdateInfo2.h"

#include <cctype>
#include <cstring>

namespace {

struct TextNumber {
    const char* text;
    std::int32_t number;
};

template <std::size_t N>
std::int32_t lookUp(const TextNumber (&table)[N], const std::string& text)
{
    // Only the input is lowered, so table texts must be written in lower case to match. "ISO_Type"
    // becomes "iso_type" and gives 3 from kFileTypes.
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TextNumber& entry : table)
        if (lower == entry.text)
            return entry.number;
    return 0;
}

const TextNumber kDownloadTypes[] = {{"new_product_type", 1}, {"update_type", 2}, {"addon_type", 4},
    {"documentation_type", 5}, {"player_type", 6}};
const TextNumber kFileTypes[] = {{"installer_type", 1}, {"zip_type", 2}, {"iso_type", 3}, {"downloader_type", 4},
    {"exe_type", 5}};
const TextNumber kTargetDirs[] = {{"install_dir", 1}, {"common_files", 2}, {"common_files_product", 3}};
const TextNumber kVariants[] = {{"full_variant", 1}, {"player_variant", 2}};
// Here 0 is also a listed number, so an unknown status text and "live_status" give the same
// result.
const TextNumber kStatuses[] = {{"live_status", 0}, {"beta_status", 1}, {"internal_status", 2}};

} // namespace

namespace ZEL::PA {

std::int32_t downloadTypeFromText(const std::string& text) { return lookUp(kDownloadTypes, text); }
std::int32_t downloadFileTypeFromText(const std::string& text) { return lookUp(kFileTypes, text); }
std::int32_t targetDirKindFromText(const std::string& text) { return lookUp(kTargetDirs, text); }

} // namespace ZEL::PA

namespace ZEL::PX3 {

std::int32_t updateVariantFromText(const std::string& text) { return lookUp(kVariants, text); }
std::int32_t updateStatusFromText(const std::string& text) { return lookUp(kStatuses, text); }

} // namespace ZEL::PX3
