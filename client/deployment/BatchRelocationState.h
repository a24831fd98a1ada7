#pragma once

namespace zel::cloud::client {

// The state of one batch relocation.
enum BatchRelocationState : int {};

} // namespace zel::cloud::client
