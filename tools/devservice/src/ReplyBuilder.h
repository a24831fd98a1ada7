#pragma once

#include "devservice/Reply.h"

#include "velmo/api/proto/response.pb.h"

#include <google/protobuf/message.h>

#include <string>
#include <utility>
#include <vector>

namespace zel::devservice::replies {

/// Fills a reply head: a fresh id, the time in seconds since 1970, status OK.
void fillHead(zel::cloud::api::base::ResponseHead* head);

/// A status-200 reply with the serialised message.
Reply message(const google::protobuf::Message& message);

/// A status-200 reply with the message in JSON, under the schema's field names; 64-bit integers
/// are numbers, not quoted texts, and non-ASCII text stands unescaped.
Reply json(const google::protobuf::Message& message);

/// An ErrorResponse with one error and its field errors (field name, error id, message), as a
/// protocol-buffer body or, for requests that asked for JSON, as JSON.
Reply error(int status, const std::string& id, const std::string& text, bool forUser,
    const std::vector<std::pair<std::string, std::string>>& fieldErrors = {}, bool asJson = false);

} // namespace zel::devservice::replies
