#pragma once

namespace zel::test {

// Resident memory of this process from /proc/self/status, in KiB; -1 when it cannot be read.
long residentKib();
// The peak resident memory (VmHWM) in KiB; -1 when it cannot be read.
long peakResidentKib();
// Lets the peak start again from the current resident size, so that it measures what follows.
void resetPeakResident();

} // namespace zel::test
