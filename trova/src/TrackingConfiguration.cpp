/*
 * Turns configuration text into a TrackingConfiguration, from two sources: the downloaded option
 * file and the one-line form kept in the registry. The file is checked for size and content before
 * Boost parses it, and its address afterwards, and one bad part rejects it all. Both forms read
 * their version through unsignedNumber, so the same limits apply to each.
 */
#include "TrackingConfiguration.h"

#include "Sender.h"

#include <boost/program_options.hpp>

#include <cctype>
#include <limits>
#include <sstream>

namespace zel::trova {

namespace {

constexpr std::size_t kLargestConfigurationFile = 64 * 1024;

// Reading the bytes as unsigned lets UTF-8 through; as signed values, bytes from 0x80 up would be
// negative and fall below 0x20.
bool isText(const std::string& body)
{
    for (unsigned char c : body) {
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; 4294967296 fails the
// range check. Signs, spaces and an empty text give nothing.
std::optional<std::uint32_t> unsignedNumber(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

TrackingConfiguration parseConfigurationFile(const std::string& body)
{
    TrackingConfiguration invalid;
    invalid.url.clear();
    if (body.size() > kLargestConfigurationFile || !isText(body))
        return invalid;
    namespace po = boost::program_options;
    po::options_description options;
    // Version is taken as text so that unsignedNumber decides what a number is, not the library's
    // own conversion.
    options.add_options()("TrackingServiceURL", po::value<std::string>())("Version", po::value<std::string>());
    TrackingConfiguration parsed;
    parsed.url.clear();
    try {
        std::istringstream stream(body);
        po::variables_map values;
        // The false makes an unknown option throw, which ends in the invalid result. A missing
        // Version stays 0 and a missing address stays empty, and neither is an error.
        po::store(po::parse_config_file(stream, options, false), values);
        if (values.count("Version")) {
            const auto version = unsignedNumber(values["Version"].as<std::string>());
            if (!version)
                return invalid;
            parsed.version = *version;
        }
        if (values.count("TrackingServiceURL"))
            parsed.url = values["TrackingServiceURL"].as<std::string>();
    } catch (const std::exception&) {
        return invalid;
    }
    // The address decides where the user id and the machine's figures go.
    if (!parsed.url.empty() && !isAcceptableAddress(parsed.url))
        return invalid;
    return parsed;
}

std::optional<TrackingConfiguration> parseStoredConfiguration(const std::string& text)
{
    std::istringstream stream(text);
    std::string number;
    std::string url;
    std::string rest;
    // Exactly two words are needed: "3" alone and a text with a third word both give nothing.
    if (!(stream >> number >> url) || (stream >> rest))
        return std::nullopt;
    const auto version = unsignedNumber(number);
    if (!version)
        return std::nullopt;
    TrackingConfiguration configuration;
    configuration.version = *version;
    configuration.url = url;
    return configuration;
}

// Needs no address, so "3 " still yields 3 where parseStoredConfiguration gives nothing.
std::optional<std::uint32_t> storedVersion(const std::string& text)
{
    std::istringstream stream(text);
    std::string number;
    if (!(stream >> number))
        return std::nullopt;
    return unsignedNumber(number);
}

} // namespace zel::trova
