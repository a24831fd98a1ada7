/*
 * Checks the two text forms of the tracking configuration: the downloaded file with its option
 * lines, and the stored value of a version, a space and an address. The file is taken whole or not
 * at all, so one bad line yields version 0 and no address, while a stored text that doesn't fit
 * yields no result.
 */
#include "TrackingConfiguration.h"

#include <gtest/gtest.h>

namespace zel::trova {
namespace {

struct FileCase {
    const char* name;
    std::string body;
    std::string url;
    std::uint32_t version;
};

class ConfigurationFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ConfigurationFile, ReadsBothOptionsOrNothing)
{
    const FileCase& row = GetParam();
    const TrackingConfiguration parsed = parseConfigurationFile(row.body);
    EXPECT_EQ(parsed.url, row.url);
    EXPECT_EQ(parsed.version, row.version);
}

// 4294967296 is one more than 32 bits hold. BinaryData gives its length, 10 characters and 3
// bytes, because the text would otherwise end at the zero byte. Plain http passes for the local
// host but not for another one.
INSTANTIATE_TEST_SUITE_P(Files, ConfigurationFile,
    ::testing::Values(FileCase{"Both", "# comment\nTrackingServiceURL=https://t.example/up\nVersion=12\n",
                          "https://t.example/up", 12},
        FileCase{"VersionOnly", "Version=4", "", 4},
        FileCase{"UrlOnly", "TrackingServiceURL=http://127.0.0.1:9/x", "http://127.0.0.1:9/x", 0},
        FileCase{"UnknownOption", "Version=4\nColour=red\n", "", 0},
        FileCase{"VersionNotANumber", "Version=four\nTrackingServiceURL=https://t.example/", "", 0},
        FileCase{"NegativeVersion", "Version=-1\n", "", 0},
        FileCase{"VersionTooLarge", "Version=4294967296\n", "", 0},
        FileCase{"BinaryData", std::string("Version=4\n\0\x01\x02", 13), "", 0},
        FileCase{"TooLarge", "Version=4\n#" + std::string(64 * 1024, 'x') + "\n", "", 0},
        FileCase{"PlainHttpElsewhere", "Version=4\nTrackingServiceURL=http://t.example/up", "", 0},
        FileCase{"OtherScheme", "Version=4\nTrackingServiceURL=ftp://t.example/up", "", 0},
        FileCase{"NotAnAddress", "Version=4\nTrackingServiceURL=nothing", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredConfiguration, NumberAndOneWordOnly)
{
    const auto stored = parseStoredConfiguration("7 https://t.example/up");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 7u);
    EXPECT_EQ(stored->url, "https://t.example/up");
    for (const char* text : {"", "7", "7 ", "seven https://t.example/", "7 a b", "-7 https://t.example/"})
        EXPECT_FALSE(parseStoredConfiguration(text)) << text;
    // The version can be read without an address, although parseStoredConfiguration refuses such a
    // text.
    EXPECT_EQ(storedVersion("0 "), 0u);
    EXPECT_FALSE(storedVersion("x 1"));
}

} // namespace
} // namespace zel::trova
