#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

// Product types ("app" 1, "utility" 2, "content" and "3rdparty" 4, "plugin" 8, "driver" 16,
// "bundle" 32) and plug-in formats ("All" 255, "Standalone" 1, "VST" 2, "VST64" 4, "RTAS" 8,
// "AU" 16, "AAX" 32, "AAX64" 64, "DXi" 128). Unknown numbers give an empty text, unknown names 0.
std::string productTypeName(std::int32_t type);
// Lower-cases the name first.
std::int32_t productTypeFromName(const std::string& name);
// Only single formats and 255 have a name; other combinations give an empty text.
std::string pluginFormatName(std::int32_t format);
// Exact, case-sensitive.
std::int32_t pluginFormatFromName(const std::string& name);

} // namespace ZEL::PX3
