#pragma once

namespace ZEL::PA {

// The engine's number of a product.
struct SNPID {
};

} // namespace ZEL::PA
