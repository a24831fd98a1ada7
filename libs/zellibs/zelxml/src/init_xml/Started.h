#pragma once

namespace zelxml::detail {

// Whether initialize has run and terminate has not: Xerces may only be called in between, so the
// layer's entry points give false outside it instead of crashing in Xerces.
bool started();

} // namespace zelxml::detail
