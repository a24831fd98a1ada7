#pragma once

#include "ploom/PloomMessage.h"
#include "ploom/SoundSearch.h"

namespace ploom {

// The protocol's search request; throws ploom::Exception for a type or library value out of range
// (the type is checked first).
zel::ploom::daemon::proto::SoundSearchRequest toProto(const SoundSearchRequest& request);

// The search result; a release id given twice keeps its last entry.
SoundSearchResponse fromProto(const zel::ploom::daemon::proto::SoundSearchResponse& response);

} // namespace ploom
