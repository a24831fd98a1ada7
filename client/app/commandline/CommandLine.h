#pragma once

#include <QString>
#include <QStringList>

namespace zel::cloud::client {

// The client's options, as one parse of its command line found them.
struct CommandLineOptions {
    bool clearSettings = false;
    bool robotRpc = false;
    bool robotQml = false; // only together with robotRpc
    QString url; // a valid request URL of the client's scheme, else empty
};

// Parses the arguments (program path first) for "--clearSettings", "--robotRpc", "--robotQml" and
// "--url <url>". A command line that cannot be parsed counts as empty; an invalid URL is dropped.
// Never throws.
CommandLineOptions parseCommandLine(const QStringList& arguments);

} // namespace zel::cloud::client
