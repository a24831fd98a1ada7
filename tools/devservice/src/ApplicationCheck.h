#pragma once

#include "Incoming.h"
#include "devservice/Catalogue.h"
#include "devservice/Reply.h"

#include <optional>

namespace zel::devservice {

/// An error reply unless the bearer is the catalogue's application token (when one is configured):
/// the endpoints that a client calls before any user is signed in.
std::optional<Reply> requireApplication(const Catalogue& catalogue, const Incoming& request);

} // namespace zel::devservice
