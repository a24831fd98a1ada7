#pragma once

namespace zel::os {

// OleInitialize / OleUninitialize of the calling thread. Nothing to start here; the layer counts
// the calls so that their pairing can be checked.
void oleInitialize();
void oleUninitialize();
int oleInitializeCount();

} // namespace zel::os
