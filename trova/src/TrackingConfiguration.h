#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zel::trova {

// Where events go: until a configuration is known the URL is "nothing", which no request accepts.
struct TrackingConfiguration {
    std::string url = "nothing";
    std::string projectToken;
    std::uint32_t version = 0;
};

// A configuration file: lines "name=value", "#" comments, the options "TrackingServiceURL" and
// "Version". Anything else (an unknown option, a Version that is no unsigned number, binary data,
// more than 64 KiB, an address that is neither https nor plain http to this machine) makes the
// whole file invalid: URL "" and Version 0.
TrackingConfiguration parseConfigurationFile(const std::string& body);

// The stored form "<version> <url>"; nothing when the text is not a number and one word.
std::optional<TrackingConfiguration> parseStoredConfiguration(const std::string& text);

// The version at the front of the stored form; nothing when it does not begin with a number.
std::optional<std::uint32_t> storedVersion(const std::string& text);

} // namespace zel::trova
