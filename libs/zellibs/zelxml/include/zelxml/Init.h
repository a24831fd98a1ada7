#pragma once

#include <cstdint>

namespace zelxml {

// Starts the layer once per process, on the start-up path, after the platform library: checks that
// the platform library is the version this layer was built against, checks the versions the caller
// expects of this layer (interface 0x2000000, library 0xF0002; a mismatch or a second start is a
// failed check that ends the process) and starts Xerces.
void initialize(std::uint32_t interfaceVersion, std::uint32_t libraryVersion);

// Stops Xerces after the last document is gone; does nothing when the layer was not started.
void terminate();

} // namespace zelxml
