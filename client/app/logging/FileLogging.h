#pragma once

#include <QString>

namespace zel::cloud::client {

// The format of every log line of the process: local time, level letter, thread, message.
extern const char* const logMessagePattern;

// Sets the message pattern and, unless ZEL_CLIENT_DISABLE_FILE_LOGGING is set, installs the
// handler that also writes every line to "Orvane_1.log" in ZEL_CLIENT_LOG_FILE_LOCATION (or the
// default folder). Called once by main, before the organisation and application names are set.
void setUpLogging();

// <local application data>\cache\Velmora\Orvane, as a host folder.
QString defaultLogFolder();

} // namespace zel::cloud::client
