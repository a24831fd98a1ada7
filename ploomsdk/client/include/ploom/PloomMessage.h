#pragma once

#include "definition/PLOOMMessage.pb.h"

namespace ploom {

using PloomMessage = zel::ploom::daemon::proto::PloomMessage;

// A new envelope with the protocol version this client speaks (0.0.17) and the next task id of the
// process, and no case set. Task ids run 1, 2, ... 65535, 0, 1, ...; safe on any thread.
PloomMessage createPloomMessage();

} // namespace ploom
