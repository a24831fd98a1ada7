// The record's checksum: an integrity check of the product-info format (RIPEMD-160 over its
// identifying fields and a constant every tool of the format shares), not a proof of origin.
#include "productdb/records/ProductInfo.h"

#include <gp/Digest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT
#error "the build sets the product-info checksum constant"
#endif

namespace ZEL::PX3 {

namespace {

std::string joinedSorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

std::string upperHex(std::uint32_t number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", number);
    return buffer;
}

} // namespace

std::string ProductInfo::computeChecksum() const
{
    std::string text = std::to_string(version) + UPID.toString() + pidsText() + RegKey.resolvedValue;

    std::vector<std::string> lines;
    for (const auto& entry : RegKey.entries)
        lines.push_back(entry.value + std::to_string(entry.requirement.platform));
    text += joinedSorted(std::move(lines));

    lines.clear();
    for (const RelevantApplication& application : Relevance.applicationsFor(VersionNumber()))
        lines.push_back(std::to_string(application.family) + (application.nativeContent ? "1" : "0") +
                        application.range.min.toString(4) + application.range.max.toString(4));
    text += joinedSorted(std::move(lines));

    lines.clear();
    for (const ProductFlavour& flavour : Flavours) {
        std::string line = std::to_string(flavour.Value);
        for (std::uint32_t number : flavour.SNPIDs)
            line += upperHex(number);
        lines.push_back(line + "0");
    }
    text += joinedSorted(std::move(lines));

    text += ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT;
    return ZEL::GP::digestHexOfText(text, ZEL::GP::DigestRipemd160);
}

bool ProductInfo::verifyChecksum() const
{
    if (hash.empty())
        return true;
    if (computeChecksum() == hash)
        return true;
    log("Invalid checksum for " + InternalName, 1);
    return false;
}

} // namespace ZEL::PX3
