#pragma once

namespace zel::trova::build {

// The build's settings; the tokens and the salt never reach a log line.
const char* configurationUrl();
const char* projectToken();
const char* alternativeProjectToken();
const char* userIdSalt();

} // namespace zel::trova::build
