// The reader of the account service's update descriptions: every required member, the defaults
// and warnings of the optional ones, and objects that must be rejected without harm.
#include "productdb/updates/UDM2Parser.h"

#include <engine/JSON.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ZEL::PX3;
using zel::commons::UPID;
using zel::commons::VersionNumber;

namespace {

// Three different well-formed ids, one for the update, one for its product and one for a foreign
// product in requirements and dependencies, so an id that lands in the wrong field shows up as a
// mismatch.
const char* kUpdateId = "11111111-2222-3333-4444-555555555555";
const char* kProduct = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
const char* kOther = "99999999-8888-7777-6666-555555555555";

struct Line {
    std::string text;
    unsigned level;
};

// Stands in for the parser's own logging, so that a test can ask afterwards which lines were
// written. The inherited constructors let parse() below hand the file filter straight through.
class RecordingParser : public UDM2Parser {
public:
    using UDM2Parser::UDM2Parser;
    void log(const std::string& text, unsigned level) const override { lines.push_back({text, level}); }
    // Looks for one line with exactly this text and this level and ignores the rest, so a case may
    // write further lines without failing.
    bool logged(const std::string& text, unsigned level) const
    {
        for (const Line& line : lines)
            if (line.text == text && line.level == level)
                return true;
        return false;
    }
    // Mutable because log() is const and still has to append.
    mutable std::vector<Line> lines;
};

// Member name -> JSON text of its value; an empty value text leaves the member out.
using Members = std::map<std::string, std::string>;

// The base that the tests alter, mostly one member at a time. It holds no priority, language,
// variant, status or platform, so their defaults apply, and it states auth_required because
// leaving that out brings a warning.
Members validMembers()
{
    return {{"update_id", std::string("\"") + kUpdateId + "\""},
        {"upid", std::string("\"") + kProduct + "\""},
        {"title", "\"Keys Update\""},
        {"version", "\"1.2.3\""},
        {"release_date", "\"2024-03-05\""},
        {"type", "\"update_type\""},
        {"auth_required", "false"},
        {"files", "[{\"url\":\"https://dl.example/a.zip\",\"filesize\":100,\"type\":\"zip_type\",\"target_dir\":\"install_dir\"}]"}};
}

// Puts the values into the text unquoted and unchecked, so a string value must bring its own JSON
// quotes. That also lets the tests write numbers, lists or a bare nan where a string is expected.
// The members come out sorted by name, since Members is a std::map.
std::shared_ptr<JSON::Object> objectOf(const Members& members)
{
    std::string text = "{";
    for (const auto& [name, value] : members) {
        if (value.empty())
            continue;
        // Anything longer than the opening brace means a member has been written. Counting loop
        // rounds would put a comma in the wrong place when the first member is left out.
        if (text.size() > 1)
            text += ",";
        text += "\"" + name + "\":" + value;
    }
    text += "}";
    JSON::ObjectBase* root = nullptr;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    EXPECT_TRUE(JSON::parseText(root, text)) << text;
    // The shared pointer takes over the parsed root. A root that is not an object casts to null.
    return std::shared_ptr<JSON::Object>(dynamic_cast<JSON::Object*>(root));
}

// Takes the members by value, so the caller's map stays as it was. An empty value stays in the
// map, and objectOf() drops the member when it writes the text.
Members with(Members members, const std::string& name, const std::string& value)
{
    members[name] = value;
    return members;
}

// Keeps the verdict together with the parser, because the record and the logged lines are read
// from the parser after parse() has returned.
struct Parsed {
    bool accepted;
    RecordingParser parser;
};

std::unique_ptr<Parsed> parse(const Members& members, UpdateFileFilter filter = {})
{
    auto result = std::make_unique<Parsed>(Parsed{false, RecordingParser(std::move(filter))});
    // The JSON object is a temporary that is gone after this statement, so what the tests later
    // read through info() must not depend on it.
    result->accepted = result->parser.parse(*objectOf(members));
    return result;
}

} // namespace

TEST(UpdateReader, ReadsEveryMemberOfAFullObject)
{
    // Sets the optional members as well, with values that mostly differ from the defaults, so a
    // member that is not read cannot pass by chance.
    Members members = validMembers();
    members["info"] = "\"Fixes\"";
    members["priority"] = "\"important_rating\"";
    members["language"] = "\"de_language\"";
    members["variant"] = "\"player_variant\"";
    members["status"] = "\"beta_status\"";
    members["platform"] = "\"win_platform\"";
    members["os_min"] = "\"6.1\"";
    // The first file has a plain size, the second a list by platform. The PC entry of 50 counts
    // although the Mac entry of 7 comes first, so the total is 100 + 50 = 150.
    members["files"] = "[{\"url\":\"u1\",\"filesize\":100,\"type\":\"installer_type\",\"target_dir\":\"common_files_product\","
                       "\"target_file\":\"setup.exe\"},{\"url\":\"u2\",\"filesize\":[{\"platform\":\"Mac\",\"Value\":7},"
                       "{\"platform\":\"PC\",\"Value\":50}],\"type\":\"downloader_type\",\"target_dir\":\"common_files\"}]";
    // Requirements are given as a single object and dependencies as an array of one. Both forms
    // must yield one entry.
    members["requirements"] = std::string("{\"upid\":\"") + kOther + "\",\"min_version\":\"2.0\",\"max_version\":\"3.0\"}";
    members["dependencies"] = std::string("[{\"upid\":\"") + kOther + "\",\"min_version\":\"1.0\",\"max_version\":\"9.0\"}]";

    const auto result = parse(members);
    ASSERT_TRUE(result->accepted);
    const UpdateInfo2& info = result->parser.info();
    EXPECT_EQ(info.updateId, UPID::fromString(kUpdateId));
    // A single upid string becomes a set with one product.
    EXPECT_EQ(info.products, std::set<UPID>{UPID::fromString(kProduct)});
    EXPECT_EQ(info.title, "Keys Update");
    EXPECT_EQ(info.info, "Fixes");
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.category, 2);
    EXPECT_EQ(info.language, 3);
    EXPECT_EQ(info.variant, 2);
    EXPECT_EQ(info.status, 1);
    EXPECT_FALSE(info.authRequired);
    EXPECT_EQ(info.platform.platform, 1);
    // The platform decides which pair of bounds os_min fills: with win_platform it is the Windows
    // one.
    EXPECT_EQ(info.platform.minOsVersionWin, VersionNumber::fromString("6.1"));
    EXPECT_EQ(info.releaseDate, boost::gregorian::date(2024, 3, 5));
    EXPECT_EQ(info.version, VersionNumber::fromString("1.2.3"));
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[0].url, "u1");
    EXPECT_EQ(info.files[0].fileType, 1);
    EXPECT_EQ(info.files[0].targetDir, 3);
    EXPECT_EQ(info.files[0].targetFile, "setup.exe");
    EXPECT_EQ(info.files[1].size, 50u) << "the per-platform size of the running system";
    EXPECT_EQ(info.files[1].fileType, 4);
    EXPECT_EQ(info.files[1].targetDir, 2);
    EXPECT_EQ(info.totalSize, 150u);
    ASSERT_EQ(info.requirements.size(), 1u);
    EXPECT_EQ(info.requirements[0].second.maxVersion, VersionNumber::fromString("3.0")) << "a requirement keeps its ceiling";
    ASSERT_EQ(info.dependencies.size(), 1u);
    EXPECT_EQ(info.dependencies[0].second.minVersion, VersionNumber::fromString("1.0"));
    EXPECT_TRUE(info.dependencies[0].second.maxVersion.isNull()) << "a dependency's max_version is not read";
    // A complete object must not cause a single line, not even a warning.
    EXPECT_TRUE(result->parser.lines.empty());
}

TEST(UpdateReader, DefaultsOfAMinimalObject)
{
    Members members = validMembers();
    // The only member removed from the base. The update then counts as needing authentication, and
    // a level 2 warning says so.
    members.erase("auth_required");
    const auto result = parse(members);
    ASSERT_TRUE(result->accepted);
    const UpdateInfo2& info = result->parser.info();
    EXPECT_TRUE(info.authRequired);
    // Without a priority the category is 3, the same value that an unknown priority gets in the
    // table test further down. The other codes fall back to 0.
    EXPECT_EQ(info.category, 3);
    EXPECT_EQ(info.language, 0);
    EXPECT_EQ(info.variant, 0);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.platform.platform, 0);
    EXPECT_TRUE(result->parser.logged("No auth_required field in update info", 2));
}

TEST(UpdateReader, MissingOrBadRequiredMembersRejectTheObject)
{
    struct Case {
        const char* member;
        const char* value; // "" removes the member
        const char* message;
    };
    // 10 * 1024 * 1024 = 10485760 characters between the quotes. It is kept out of the table
    // because this object has to be accepted.
    const std::string hugeTitle = "\"" + std::string(10 * 1024 * 1024, 'x') + "\"";
    const Case cases[] = {
        {"update_id", "", "No update id in update info"},
        {"update_id", "\"not-a-upid\"", "No update id in update info"},
        {"update_id", "\"00000000-0000-0000-0000-000000000000\"", "No update id in update info"},
        {"update_id", "42", "No update id in update info"},
        {"upid", "", "No product id in update info"},
        {"upid", "\"12345\"", "No product id in update info"},
        {"title", "", "No title in update info"},
        {"version", "", "No version in update info"},
        {"version", "\"0.0.0.0\"", "Invalid version in update info"},
        {"version", "\"1.0\xc3\xa9\"", "Invalid version in update info"},
        {"release_date", "", "No release date in update info"},
        {"release_date", "\"2024-13-01\"", "Invalid release date in update info"},
        {"release_date", "\"yesterday\"", "Invalid release date in update info"},
        {"type", "", "No type in update info"},
        {"files", "", "No fileset info in update info"},
        {"files", "7", "No fileset info in update info"},
        {"files", "[{\"url\":\"a\"},3]", "No fileset info in update info"},
        {"files", "{\"filesize\":3}", "No fileset info in update info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        const auto result = parse(with(validMembers(), c.member, c.value));
        EXPECT_FALSE(result->accepted);
        EXPECT_TRUE(result->parser.logged(c.message, 1));
    }
    // A huge title is just a title.
    const auto result = parse(with(validMembers(), "title", hugeTitle));
    EXPECT_TRUE(result->accepted);
    EXPECT_EQ(result->parser.info().title.size(), 10u * 1024 * 1024);
}

TEST(UpdateReader, ReleaseDateForms)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Five separators, a month or day without its leading zero, and month names short or long all
    // mean 5 March 2024. 2024-02-30 fails even though 2024 is a leap year, because February then
    // ends on the 29th.
    const Case cases[] = {
        {"2024-03-05", true},
        {"2024/3/5", true},
        {"2024.03.05", true},
        {"2024,03,05", true},
        {"2024 03 05", true},
        {"2024-Mar-05", true},
        {"2024-March-05", true},
        {"2024-13-01", false},
        {"2024-02-30", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The quotes are added here, so the empty text becomes a member holding an empty string
        // and is not dropped by objectOf(). That is why it ends as an invalid date and not as a
        // missing one.
        const auto result = parse(with(validMembers(), "release_date", std::string("\"") + c.text + "\""));
        EXPECT_EQ(result->accepted, c.valid);
        if (c.valid) {
            EXPECT_EQ(result->parser.info().releaseDate, boost::gregorian::date(2024, 3, 5));
        } else {
            // A bad date leaves two error lines: one with the offending text, and one from the
            // reader that gives up the object.
            EXPECT_TRUE(result->parser.logged(std::string("Bad date format: ") + c.text, 1));
            EXPECT_TRUE(result->parser.logged("Invalid release date in update info", 1));
        }
    }
}

TEST(UpdateReader, TextTablesIgnoreCaseAndDefaultWithAWarning)
{
    struct Case {
        const char* member;
        const char* value;
        // A pointer to member lets one table check different code fields of the record. The loop
        // applies it to info() of each result.
        std::int32_t UpdateInfo2::*field;
        std::int32_t expected;
        const char* warning; // level 2, or null
    };
    // For priority the part before the underscore decides: CRITICAL_whatever gives 1, and optional
    // needs no suffix at all. A letter beyond ASCII inside that part, as in the second critical
    // entry, makes it unknown. Unknown types and priorities fall back with a warning, while an
    // unknown language or status becomes 0 and the table expects no line for it.
    const Case cases[] = {
        {"type", "\"ADDON_TYPE\"", &UpdateInfo2::type, 4, nullptr},
        {"type", "\"Player_Type\"", &UpdateInfo2::type, 6, nullptr},
        {"type", "\"patch_type\"", &UpdateInfo2::type, 2, "Unknown update type - defaulting to 'update'"},
        {"priority", "\"CRITICAL_whatever\"", &UpdateInfo2::category, 1, nullptr},
        {"priority", "\"optional\"", &UpdateInfo2::category, 4, nullptr},
        {"priority", "\"urgent_x\"", &UpdateInfo2::category, 3, "Unknown update rating - defaulting to 'maintenance'"},
        {"priority", "\"critical\xc3\xa9_x\"", &UpdateInfo2::category, 3, "Unknown update rating - defaulting to 'maintenance'"},
        {"language", "\"FR_lang\"", &UpdateInfo2::language, 5, nullptr},
        {"language", "\"xx\"", &UpdateInfo2::language, 0, nullptr},
        {"variant", "\"FULL_VARIANT\"", &UpdateInfo2::variant, 1, nullptr},
        {"status", "\"internal_status\"", &UpdateInfo2::status, 2, nullptr},
        {"status", "\"gone\"", &UpdateInfo2::status, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        const auto result = parse(with(validMembers(), c.member, c.value));
        ASSERT_TRUE(result->accepted);
        EXPECT_EQ(result->parser.info().*c.field, c.expected);
        // A null warning skips this check, so such a case says nothing about the lines that were
        // logged.
        if (c.warning) {
            EXPECT_TRUE(result->parser.logged(c.warning, 2));
        }
    }
}

TEST(UpdateReader, PlatformWithSuffixAndOsBounds)
{
    Members members = validMembers();
    // Only the part before the underscore has to name the platform, here in capitals. It also
    // steers both bounds into the Mac fields.
    members["platform"] = "\"MAC_only\"";
    // The maximum is below the minimum on purpose. With 10.12 and 10.14 the result is the range
    // 10.14 to 10.14, so the minimum wins and the object is still accepted.
    members["os_max"] = "\"10.12\"";
    members["os_min"] = "\"10.14\"";
    const auto result = parse(members);
    ASSERT_TRUE(result->accepted);
    const Requirement& platform = result->parser.info().platform;
    EXPECT_EQ(platform.platform, 2);
    EXPECT_EQ(platform.minOsVersionMac, VersionNumber::fromString("10.14"));
    EXPECT_EQ(platform.maxOsVersionMac, VersionNumber::fromString("10.14")) << "os_min above os_max moves the ceiling up";
}

TEST(UpdateReader, FileMembers)
{
    // No "filesize": taken with size 0 and an error line; a size that is no 64-bit count is absent.
    for (const char* size : {"", "-5", "1e300", "nan", "[{\"platform\":\"Mac\",\"Value\":5}]", "\"12\""}) {
        SCOPED_TRACE(size);
        std::string file = "{\"url\":\"u\",\"type\":\"zip_type\",\"target_dir\":\"install_dir\"";
        // An empty entry in the loop's list means that the member is left out altogether. The
        // others are written as they stand, so "\"12\"" is a quoted number, which does not count
        // as a size either.
        if (*size)
            file += std::string(",\"filesize\":") + size;
        file += "}";
        // The file object is passed without an array around it, which the reader takes as a set of
        // one file.
        const auto result = parse(with(validMembers(), "files", file));
        ASSERT_TRUE(result->accepted);
        ASSERT_EQ(result->parser.info().files.size(), 1u);
        EXPECT_EQ(result->parser.info().files[0].size, 0u);
        // The line has error level, yet the file stays in the set and the update is accepted. A
        // missing URL is the stricter case, further down.
        EXPECT_TRUE(result->parser.logged("Invalid file info: no file size", 1));
    }
    // Missing type and target folder: warnings, zeros.
    const auto bare = parse(with(validMembers(), "files", "{\"url\":\"u\",\"filesize\":9,\"type\":\"tarball\"}"));
    ASSERT_TRUE(bare->accepted);
    // An unknown type text such as tarball gives 0 silently. Only a type that is missing
    // altogether brings the warning, as the untyped file shows.
    EXPECT_EQ(bare->parser.info().files[0].fileType, 0);
    EXPECT_EQ(bare->parser.info().files[0].targetDir, 0);
    EXPECT_TRUE(bare->parser.logged("Invalid file info: no target dir", 2));
    EXPECT_FALSE(bare->parser.logged("Invalid file info: no download file type", 2));
    const auto untyped = parse(with(validMembers(), "files", "{\"url\":\"u\",\"filesize\":9}"));
    EXPECT_TRUE(untyped->parser.logged("Invalid file info: no download file type", 2));
    // The second file without a URL rejects the whole object.
    const auto second = parse(with(validMembers(), "files", "[{\"url\":\"u\",\"filesize\":9},{\"filesize\":9}]"));
    // The good first file does not save the set. The failure is logged twice, once for the file
    // and once for the whole file set.
    EXPECT_FALSE(second->accepted);
    EXPECT_TRUE(second->parser.logged("Invalid file info: no URL", 1));
    EXPECT_TRUE(second->parser.logged("No fileset info in update info", 1));
    // An empty array is a valid file set.
    EXPECT_TRUE(parse(with(validMembers(), "files", "[]"))->accepted);
}

TEST(UpdateReader, FileFilterAndSizeTotal)
{
    // 18446744073709549568 is 2^64 - 2048, the largest double below 2^64, so it survives a reader
    // that holds numbers as doubles. Two of them exceed 64 bits, and a plain sum would wrap round
    // to 2^64 - 4096.
    const std::string files = "[{\"url\":\"keep\",\"filesize\":18446744073709549568},{\"url\":\"drop\",\"filesize\":1000},"
                              "{\"url\":\"keep2\",\"filesize\":18446744073709549568}]";
    // Collects every file offered to the filter. It has to outlive the parser, because the lambda
    // holds a reference to it.
    std::vector<std::string> seen;
    const auto result = parse(with(validMembers(), "files", files), [&](const ZEL::PA::DownloadFileSetInfo& file) {
        seen.push_back(file.url);
        return file.url != "drop";
    });
    ASSERT_TRUE(result->accepted);
    // The filter sees all three files in document order, including the one it turns down, and a
    // refusal does not stop the reading.
    EXPECT_EQ(seen, (std::vector<std::string>{"keep", "drop", "keep2"}));
    ASSERT_EQ(result->parser.info().files.size(), 2u);
    // The refused file leaves no gap, so the third file moves up to index 1.
    EXPECT_EQ(result->parser.info().files[1].url, "keep2");
    EXPECT_EQ(result->parser.info().totalSize, std::numeric_limits<std::uint64_t>::max()) << "the total saturates";
}

TEST(UpdateReader, DependencyLists)
{
    struct Case {
        const char* value;
        std::size_t kept;
        bool invalidLine;
    };
    // An id alone makes a valid entry, so both version bounds may be left out.
    const std::string other = std::string("{\"upid\":\"") + kOther + "\"}";
    // A value or element that is not an object is passed over without the line, while an object
    // whose upid is missing or malformed brings it. No case keeps an entry.
    const Case cases[] = {
        {"7", 0, false},
        {"[1,2]", 0, false},
        {"[{\"upid\":\"bad\"}]", 0, true},
        {"[{\"min_version\":\"1\"}]", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto result = parse(with(validMembers(), "dependencies", c.value));
        ASSERT_TRUE(result->accepted) << "dependencies never reject the update";
        EXPECT_EQ(result->parser.info().dependencies.size(), c.kept);
        EXPECT_EQ(result->parser.logged("Invalid dependency declaration: no or invalid product id", 1), c.invalidLine);
    }
    // A bad element is skipped, a non-object ends the list.
    const auto mixed = parse(with(validMembers(), "requirements", "[{\"upid\":\"x\"}," + other + ",5," + other + "]"));
    ASSERT_TRUE(mixed->accepted);
    // Traced through the list: the entry with id x is skipped, the next one is kept, the 5 ends
    // the reading, and the valid entry behind it is never reached. That leaves one.
    EXPECT_EQ(mixed->parser.info().requirements.size(), 1u);
}

TEST(UpdateReader, ReadUpdateInfoReturnsTheRecordOrNothing)
{
    const auto good = objectOf(validMembers());
    // The free function returns the record itself, so a caller needs no parser object, and a
    // rejected object comes back as an empty optional.
    const std::optional<UpdateInfo2> info = readUpdateInfo(*good, {});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, "Keys Update");
    const auto bad = objectOf(with(validMembers(), "title", ""));
    EXPECT_FALSE(readUpdateInfo(*bad, {}).has_value());
    // The Mac text stands first, so a reader that simply took the first entry would return M and
    // fail here.
    const auto strings = objectOf(with(validMembers(), "title", "[{\"platform\":\"Mac\",\"Value\":\"M\"},{\"platform\":\"PC\",\"Value\":\"W\"}]"));
    EXPECT_EQ(readUpdateInfo(*strings, {})->title, "W") << "a per-platform text takes the running system's value";
}
