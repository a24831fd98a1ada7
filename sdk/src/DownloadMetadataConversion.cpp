/*
 * Turns download metadata replies into ProductDownloadMetadata items. The request type picks the
 * protobuf reply to parse; the three kinds carry the same artifacts, so one mapping serves them
 * all. An exception from one artifact, such as an unreadable release date, ends the whole
 * conversion without a partial list.
 */
#include "sdk/ReplyConversions.h"

#include "sdk/ReplyParser.h"

#include "velmo/api/download/proto/full_product.pb.h"
#include "velmo/api/download/proto/player.pb.h"
#include "velmo/api/download/proto/update.pb.h"

#include <cstdint>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace zel::cloud::sdk::replies {

namespace download = zel::cloud::api::download;

namespace {

// Values outside 1 to last become 0, so an enum number unknown to this client is not passed on:
// inRange(4, 3) gives 0, inRange(3, 3) gives 3.
std::int32_t inRange(int value, int last)
{
    return value >= 1 && value <= last ? value : 0;
}

ProductDownloadMetadata fromArtifact(const download::Artifact& artifact)
{
    ProductDownloadMetadata item;
    item.updateId = UPID::fromString(artifact.update_id());
    item.upid = UPID::fromString(artifact.upid());
    item.title = artifact.title();
    item.version = VersionNumber::fromString(artifact.version());
    item.platform = inRange(artifact.platform(), 3);
    item.releaseDate = releaseDateFromText(artifact.release_date());
    item.type = inRange(artifact.type(), 7);
    item.priority = inRange(artifact.priority(), 4);
    item.info = artifact.info();
    item.osMin = artifact.os_min();
    item.osMax = artifact.os_max();
    item.status = inRange(artifact.status(), 3);
    item.language = inRange(artifact.language(), 6);
    item.authRequired = artifact.auth_required();
    item.headVersion = artifact.head_version();
    for (const auto& requirement : artifact.requirements()) {
        ProductDownloadMetadata::Requirement r;
        r.upid = UPID::fromString(requirement.upid());
        r.minVersion = VersionNumber::fromString(requirement.min_version());
        r.maxVersion = VersionNumber::fromString(requirement.max_version());
        // Only negate_modifier is told apart; the rest map to 0.
        r.modifier = requirement.modifier() == download::Artifact::Requirement::negate_modifier ? 2 : 0;
        item.requirements.push_back(r);
    }
    for (const auto& dependency : artifact.dependencies())
        item.dependencies.push_back({UPID::fromString(dependency.upid()), VersionNumber::fromString(dependency.min_version())});
    for (const auto& file : artifact.files()) {
        ProductDownloadMetadata::File f;
        f.targetFile = file.target_file();
        f.targetDir = inRange(file.target_dir(), 3);
        f.fileSize = file.filesize();
        f.type = inRange(file.type(), 7);
        f.url = file.url();
        item.files.push_back(std::move(f));
    }
    return item;
}

template <typename Reply>
std::vector<ProductDownloadMetadata> artifactsOf(const Body& body)
{
    const Reply reply = parseReply<Reply>(body);
    std::vector<ProductDownloadMetadata> items;
    for (const auto& artifact : reply.response_body().artifacts())
        items.push_back(fromArtifact(artifact));
    return items;
}

} // namespace

std::vector<ProductDownloadMetadata> downloadMetadata(const Body& body, ProductDownloadMetadataRequest::Type type)
{
    switch (type) {
    case ProductDownloadMetadataRequest::FullProducts:
        return artifactsOf<download::full_product::ServerToClient>(body);
    case ProductDownloadMetadataRequest::Updates:
        return artifactsOf<download::update::ServerToClient>(body);
    case ProductDownloadMetadataRequest::Players:
        return artifactsOf<download::player::ServerToClient>(body);
    }
    // Reached when type holds a value outside the three enumerators, for instance after a cast;
    // the body is not parsed then.
    throw std::logic_error("Unsupported request type");
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1-12), so that a UTC
// date needs no time-zone call.
std::int64_t daysSince1970(std::int64_t year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last: 1970-01-01 falls in year 1969, 2024-03-01 in 2024.
    year -= month <= 2;
    // Rounds down for negative years too: year -1 gives era -1, where plain division would give 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // March is month 0; the fraction yields the days before each month: 0 for March, 31 for April,
    // 61 for May.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days. For 2024-03-01 this is 5 * 146097 + 8766 - 719468 = 19783; for
    // 1970-01-01 it is 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::chrono::system_clock::time_point releaseDateFromText(const std::string& text)
{
    std::tm calendar{};
    std::istringstream stream(text);
    stream >> std::get_time(&calendar, "%Y-%m-%d %H:%M:%S");
    // An empty text fails here as well.
    if (stream.fail())
        throw std::invalid_argument("Could not parse date");
    // tm counts years from 1900 and months from 0. The text "1970-01-02 01:00:00" gives 1 day and
    // 1 hour, hence 90000 seconds, with no time-zone offset applied.
    const std::int64_t days = daysSince1970(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday);
    return std::chrono::system_clock::time_point(std::chrono::seconds(
        days * 86400 + calendar.tm_hour * 3600 + calendar.tm_min * 60 + calendar.tm_sec));
}

} // namespace zel::cloud::sdk::replies
