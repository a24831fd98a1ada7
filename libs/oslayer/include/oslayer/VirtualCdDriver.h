#pragma once

#include <cstdint>

namespace zel::os {

// What the maker's virtual CD driver reports for its drives; the emulated driver of the ISO mounting
// and the storage query answer with these, and Hushdock recognises the drives by them.
constexpr std::uint8_t kVirtualCdBusType = 14; // BusTypeVirtual
constexpr const char* kVirtualCdProductId = "RezizedIR";
// The driver's 16-byte identifier, in bytes 4-19 of the raw device properties.
constexpr std::uint8_t kVirtualCdDriverId[16] = {0x5A, 0x45, 0x4C, 0x56, 0x43, 0x44, 0x9E, 0x21,
    0x4B, 0x7D, 0xA0, 0x13, 0x62, 0xC8, 0x0F, 0x3B};
// The driver's own control request: answers one byte 1 for its drives.
constexpr std::uint32_t kVirtualCdIdentifyControl = 0x2442D0;

} // namespace zel::os
