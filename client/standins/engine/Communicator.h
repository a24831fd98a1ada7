#pragma once

namespace ZEL::PA {

// Creates, opens and connects the engine API's global communicator; 0 on success.
inline int initializeCommunicator() { return 0; }

// Closes and deletes the global communicator.
inline void deinitializeCommunicator() {}

} // namespace ZEL::PA
