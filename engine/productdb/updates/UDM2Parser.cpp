/*
 * Turns one JSON update object into an UpdateInfo2 record. readUpdateInfo makes a parser for the
 * object, runs parse and moves the record out only on success. parse takes the required members
 * first and stops at the first that is missing or invalid; optional members that are absent leave
 * the record's own values in place. The readers write straight into m_info, which is not reset
 * between calls, so a parser serves one object and its record is incomplete after a rejection.
 */
#include "productdb/updates/UDM2Parser.h"

#include "productdb/records/PlatformValues.h"
#include "productdb/values/JsonValues.h"

#include <commons/UpdateCategory.h>

#include <boost/date_time/gregorian/gregorian.hpp>

#include <limits>

namespace ZEL::PX3 {

namespace {

// Empty text passes and a zero byte does not. The cast matters where char is signed: a byte such
// as 0xC3 would be negative there and slip under 128.
bool isAscii(const std::string& text)
{
    for (char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

// "critical_update" names the category "critical": the service appends a suffix after the last "_".
std::string beforeLastUnderscore(const std::string& text)
{
    if (!isAscii(text))
        return std::string();
    const std::size_t underscore = text.rfind('_');
    // Only the last part goes: "a_b_c" gives "a_b", and text without an underscore is returned
    // whole.
    return underscore == std::string::npos ? text : text.substr(0, underscore);
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // Compares with the room left instead of adding first, since the sum itself could wrap. With a
    // at 5 below the maximum and b = 10, 10 > 5 yields the maximum.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

bool UDM2Parser::parse(const JSON::Object& object)
{
    auto reject = [this](const char* message) {
        log(message, 1);
        return false;
    };
    if (!readUpid(object, "update_id", m_info.updateId))
        return reject("No update id in update info");
    zel::commons::UPID product;
    if (!readUpid(object, "upid", product))
        return reject("No product id in update info");
    // The record starts with this one product. UpdateDB::addRecord merges in further ones when the
    // same update id arrives again with another product.
    m_info.products.insert(product);
    if (!readPlatformValue(object, "title", m_info.title))
        return reject("No title in update info");

    std::string text;
    if (!readPlatformValue(object, "version", text))
        return reject("No version in update info");
    // Text with non-ASCII characters is replaced by empty text before it is parsed. Whatever came
    // in, a version that turns out null rejects the update.
    m_info.version = zel::commons::VersionNumber::fromString(isAscii(text) ? text : std::string());
    if (m_info.version.isNull())
        return reject("Invalid version in update info");

    if (!readPlatformValue(object, "release_date", text))
        return reject("No release date in update info");
    // The result can be ignored: on failure the date is set to not-a-date, which the next test
    // recognises as special.
    readReleaseDate(text);
    if (m_info.releaseDate.is_special())
        return reject("Invalid release date in update info");

    if (!readPlatformValue(object, "type", text))
        return reject("No type in update info");
    m_info.type = ZEL::PA::downloadTypeFromText(text);
    // An unknown type does not reject the object. As an Update it is then subject to
    // UpdateFilter's comparison with the installed version, which other types skip.
    if (m_info.type == 0) {
        log("Unknown update type - defaulting to 'update'", 2);
        m_info.type = ZEL::PA::Update;
    }

    // Only recorded here. An update for another system still parses, and UpdateDB::addRecord drops
    // it by this platform.
    readPlatform(object);
    if (!readBool(object, "auth_required", m_info.authRequired))
        log("No auth_required field in update info", 2);
    readPlatformValue(object, "info", m_info.info);
    // "critical_rating" is looked up as "critical". The fallback to 3 applies to unknown text
    // only; without the member the category keeps its initial value.
    if (readPlatformValue(object, "priority", text)) {
        m_info.category = zel::commons::updateCategoryFromText(beforeLastUnderscore(text));
        if (m_info.category == 0) {
            log("Unknown update rating - defaulting to 'maintenance'", 2);
            m_info.category = 3;
        }
    }
    // The language loses its suffix like the priority does, while variant and status below are
    // looked up with their whole text.
    if (readPlatformValue(object, "language", text))
        m_info.language = zel::commons::languageFromText(beforeLastUnderscore(text));
    if (readPlatformValue(object, "variant", text))
        m_info.variant = updateVariantFromText(text);
    if (readPlatformValue(object, "status", text))
        m_info.status = updateStatusFromText(text);

    if (!readFiles(object))
        return reject("No fileset info in update info");
    // Both results are ignored: a missing or malformed list does not reject the update, and
    // entries read before the malformed one stay in the record.
    readDependencyList(object, false);
    readDependencyList(object, true);
    return true;
}

// Text that cannot be parsed and a null id both count as missing, so callers need only one test.
// The exception of fromString ends here. After false, out may have been overwritten with a null
// id.
bool UDM2Parser::readUpid(const JSON::Object& object, const std::string& member, zel::commons::UPID& out)
{
    std::string text;
    if (!readPlatformValue(object, member, text))
        return false;
    try {
        out = zel::commons::UPID::fromString(text);
    } catch (const std::exception&) {
        return false;
    }
    return !out.isNull();
}

// Accepts a plain number or an array of objects that each carry a platform condition and a
// "Value".
bool UDM2Parser::readUInt64(const JSON::Object& object, const std::string& member, std::uint64_t& out)
{
    const JSON::Value* value = object.find(member);
    if (!value)
        return false;
    if (const double* number = std::get_if<double>(value))
        return jsonNumberToUInt64(*number, out);
    const auto* array = std::get_if<std::shared_ptr<JSON::Array>>(value);
    if (!array || !*array)
        return false;
    // The first entry that fits the running system and holds a convertible number wins. Entries
    // that do not fit are passed over, so the order in the array decides between several that do.
    for (const JSON::Value& element : (*array)->elements) {
        const auto* entry = std::get_if<std::shared_ptr<JSON::Object>>(&element);
        double number = 0;
        if (entry && *entry && matchesPlatformJson(runningOsVersion(), **entry) && (*entry)->getNumber("Value", number)
            && jsonNumberToUInt64(number, out))
            return true;
    }
    return false;
}

bool UDM2Parser::readBool(const JSON::Object& object, const std::string& member, bool& out)
{
    return object.getBool(member, out);
}

// Boost accepts unpadded numbers such as 2026-3-7 and throws for impossible days such as
// 2026-2-30.
bool UDM2Parser::readReleaseDate(const std::string& text)
{
    try {
        // Year, month, day; "-", "/", ".", "," or a blank between; the month as a number or name.
        m_info.releaseDate = boost::gregorian::from_simple_string(text);
        return true;
    } catch (const std::exception&) {
        log("Bad date format: " + text, 1);
        m_info.releaseDate = boost::gregorian::date();
        return false;
    }
}

bool UDM2Parser::readPlatform(const JSON::Object& object)
{
    m_info.platform.readPlatformJson(object);
    return true;
}

// Takes a single object or an array. An empty array succeeds and leaves the update without files;
// an absent member, or a value of another kind, fails.
bool UDM2Parser::readFiles(const JSON::Object& object)
{
    const JSON::Value* value = object.find("files");
    if (!value)
        return false;
    if (const auto* single = std::get_if<std::shared_ptr<JSON::Object>>(value))
        return *single && readFileInfo(**single);
    const auto* array = std::get_if<std::shared_ptr<JSON::Array>>(value);
    if (!array || !*array)
        return false;
    for (const JSON::Value& element : (*array)->elements) {
        const auto* file = std::get_if<std::shared_ptr<JSON::Object>>(&element);
        // One unusable element fails the whole list and with it the update, unlike the dependency
        // lists, where a bad entry is passed over.
        if (!file || !*file || !readFileInfo(**file))
            return false;
    }
    return true;
}

// Only the URL is indispensable. Other gaps are logged, or for the target file passed over
// silently, and the file is still taken.
bool UDM2Parser::readFileInfo(const JSON::Object& object)
{
    ZEL::PA::DownloadFileSetInfo file;
    if (!readPlatformValue(object, "url", file.url)) {
        log("Invalid file info: no URL", 1);
        return false;
    }
    if (!readUInt64(object, "filesize", file.size)) {
        log("Invalid file info: no file size", 1);
        // Cleared whatever the failed read left behind, so that the file adds nothing to the
        // total.
        file.size = 0;
    }
    std::string text;
    if (readPlatformValue(object, "type", text))
        file.fileType = ZEL::PA::downloadFileTypeFromText(text);
    else
        log("Invalid file info: no download file type", 2);
    if (readPlatformValue(object, "target_dir", text))
        file.targetDir = ZEL::PA::targetDirKindFromText(text);
    else
        log("Invalid file info: no target dir", 2);
    readPlatformValue(object, "target_file", file.targetFile);
    // An empty filter has to be tested first, as calling an empty std::function throws. A file the
    // filter refuses is missing from both the list and the total size, yet the result is true:
    // leaving it out is no error.
    if (!m_filter || m_filter(file)) {
        m_info.totalSize = saturatingAdd(m_info.totalSize, file.size);
        m_info.files.push_back(std::move(file));
    }
    return true;
}

// False means absent or malformed, though an array may have added entries before the malformed
// element.
bool UDM2Parser::readDependencyList(const JSON::Object& object, bool requirements)
{
    std::vector<UpdateDependency>& list = requirements ? m_info.requirements : m_info.dependencies;
    const JSON::Value* value = object.find(requirements ? "requirements" : "dependencies");
    if (!value)
        return false;
    if (const auto* single = std::get_if<std::shared_ptr<JSON::Object>>(value))
        return *single && readDependency(**single, list, requirements);
    const auto* array = std::get_if<std::shared_ptr<JSON::Array>>(value);
    if (!array || !*array)
        return false;
    for (const JSON::Value& element : (*array)->elements) {
        const auto* entry = std::get_if<std::shared_ptr<JSON::Object>>(&element);
        if (!entry || !*entry)
            return false;
        // The result is dropped on purpose of the loop: an object without a valid product id is
        // logged and skipped, and the next ones are still read. Only an element that is no object
        // ends the loop.
        readDependency(**entry, list, requirements);
    }
    return true;
}

bool UDM2Parser::readDependency(const JSON::Object& object, std::vector<UpdateDependency>& list, bool requirement)
{
    Requirement condition(255);
    zel::commons::UPID upid;
    if (!readUpid(object, "upid", upid)) {
        log("Invalid dependency declaration: no or invalid product id", 1);
        return false;
    }
    std::string text;
    if (readPlatformValue(object, "min_version", text))
        condition.setMinVersion(text);
    // A dependency names the lowest version it works with; only requirements carry a ceiling.
    if (requirement && readPlatformValue(object, "max_version", text))
        condition.setMaxVersion(text);
    // Duplicates are not merged. Two entries for one product both stay, and UpdateFilter requires
    // each of them to be met.
    list.emplace_back(upid, condition);
    return true;
}

// A new parser per object keeps products, files and sizes of one update from running into the
// next.
std::optional<UpdateInfo2> readUpdateInfo(const JSON::Object& object, const UpdateFileFilter& filter)
{
    UDM2Parser parser(filter);
    if (!parser.parse(object))
        return std::nullopt;
    // The parser goes with this call: its record is the copy.
    return parser.takeInfo();
}

} // namespace ZEL::PX3
