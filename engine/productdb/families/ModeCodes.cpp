/*
 * Translates mode texts to small numbers, and host modes back to text. Input is lower-cased before
 * it is compared, so the names here must be written in lower case to be found: "Both" becomes
 * "both" and gives 3.
 */
#include "productdb/families/ModeCodes.h"

#include "productdb/values/TextCase.h"

#include <boost/bimap.hpp>

namespace ZEL::PX3 {

namespace {

using ModeTable = boost::bimap<std::string, std::uint32_t>;

const ModeTable& hostModes()
{
    // Built on first use, which the language makes thread-safe, and constant afterwards. A bimap
    // refuses a pair whose name or number is already present, so both directions stay unambiguous.
    static const ModeTable table = [] {
        ModeTable modes;
        modes.insert({"host", 1});
        modes.insert({"engine", 2});
        modes.insert({"both", 3});
        return modes;
    }();
    return table;
}

} // namespace

std::uint32_t hostModeFromName(const std::string& text)
{
    const auto& byName = hostModes().left;
    const auto found = byName.find(lowerCaseCopy(text));
    return found == byName.end() ? 0 : found->second;
}

std::string hostModeName(std::uint32_t mode)
{
    const auto& byNumber = hostModes().right;
    const auto found = byNumber.find(mode);
    return found == byNumber.end() ? std::string() : found->second;
}

std::uint32_t scanModeFromName(const std::string& text)
{
    const std::string lower = lowerCaseCopy(text);
    if (lower == "user")
        return 1;
    if (lower == "system")
        return 2;
    return 0;
}

} // namespace ZEL::PX3
