#pragma once

#include "PAL.h"

namespace zel::cloud::client {

// An engine bridge without an engine: nothing is asked, nothing is reported.
class DoNothingPAL : public PAL {
public:
    DoNothingPAL() {}
};

} // namespace zel::cloud::client
