/*
 * Translates sound searches between the client's own types and the daemon's protobuf messages.
 * toProto() checks the two enum criteria before it fills the request and throws on an unknown
 * value; fromProto() copies the reply into plain structures that do not depend on the message
 * afterwards.
 */
#include "ploom/Conversions.h"

#include "ploom/Exception.h"

namespace ploom {

namespace proto = zel::ploom::daemon::proto;

proto::SoundSearchRequest toProto(const SoundSearchRequest& request)
{
    const int type = static_cast<int>(request.type);
    // A C++ enum can hold a number that it does not declare: 2 passes, while 3 or -1 throws. A new
    // enum value needs this limit raised.
    if (type < 0 || type > 2)
        throw Exception("toProto: PLOOM type 'Type' unknown");
    const int library = static_cast<int>(request.myLibrary);
    if (library < 0 || library > 3)
        throw Exception("toProto: PLOOM type 'MyLibrary' unknown");

    proto::SoundSearchRequest message;
    message.set_keyword(request.keyword);
    message.set_key(request.key);
    message.set_bpm_min(request.bpmMin);
    message.set_bpm_max(request.bpmMax);
    message.set_page(request.page);
    message.set_limit(request.limit);
    // The number is carried over unchanged, so the client's enum and the protobuf enum must give
    // each value the same number; the same holds for my_library.
    message.set_type(static_cast<proto::SoundSearchRequest::Type>(type));
    message.set_my_library(static_cast<proto::SoundSearchRequest::MyLibrary>(library));
    for (const std::uint64_t id : request.soundIds)
        message.add_sound_ids(id);
    return message;
}

SoundSearchResponse fromProto(const proto::SoundSearchResponse& response)
{
    SoundSearchResponse result;
    result.sounds.reserve(static_cast<std::size_t>(response.sounds_size()));
    for (const proto::Sound& sound : response.sounds()) {
        Sound& out = result.sounds.emplace_back();
        out.id = sound.id();
        out.name = sound.name();
        out.duration = sound.duration();
        out.bpm = sound.bpm();
        out.extension = sound.extension();
        out.signature = sound.signature();
        out.type = sound.type();
        out.releaseId = sound.release_id();
        out.instrumentChain.assign(sound.instrumentchain().begin(), sound.instrumentchain().end());
        out.styles.assign(sound.styles().begin(), sound.styles().end());
    }
    // The daemon's own total, taken as sent; it need not equal the number of sounds in this reply.
    result.totalResults = response.total_results();
    // Releases are keyed by id, so a sound's releaseId finds its release. If an id occurs twice,
    // the later entry replaces the earlier one.
    for (const proto::Release& release : response.releases())
        result.releases[release.id()] = Release{release.id(), release.name(), release.publisher()};
    return result;
}

} // namespace ploom
