#pragma once

#include "devservice/Reply.h"

#include "velmo/api/download/proto/artifact.pb.h"

#include <string>
#include <utility>
#include <vector>

namespace facadetest {

// An error body of the service: USER or DEV target, with field errors (field, message).
zel::devservice::Reply errorReply(int status, const std::string& id, const std::string& message, bool forUser,
    const std::vector<std::pair<std::string, std::string>>& fieldErrors = {});
// A changelog reply for the given product.
zel::devservice::Reply changelogReply(const std::string& upid, const std::string& html);
// A download-metadata reply (full products, updates or players share the form) with these artifacts.
zel::devservice::Reply downloadsReply(const std::vector<zel::cloud::api::download::Artifact>& artifacts);
// A reply of the given status with an empty body.
zel::devservice::Reply statusReply(int status);

} // namespace facadetest
