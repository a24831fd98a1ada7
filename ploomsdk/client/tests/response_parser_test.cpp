/*
 * Checks the two steps between a received message and the caller's data: checkReply(), which
 * accepts a reply or throws, and the conversions between the public structs and the protobuf
 * messages. Replies are built in memory by two small helpers, so no socket or daemon takes part.
 * The failure tables compare complete exception texts, so a change of wording in the library has
 * to be repeated here. Enum values outside the declared range are made by casting plain integers.
 */
#include "ploom/Conversions.h"
#include "ploom/Exception.h"
#include "ploom/ResponseParser.h"

#include <gtest/gtest.h>

#include <typeinfo>

using ploom::PloomMessage;
namespace proto = zel::ploom::daemon::proto;

namespace {

// Builds a reply with a version but no message case. Callers select a case afterwards; without
// that the reply counts as empty.
PloomMessage reply(std::uint32_t major, std::uint32_t minor, std::uint32_t micro)
{
    PloomMessage message;
    message.mutable_header()->mutable_version()->set_major(major);
    message.mutable_header()->mutable_version()->set_minor(minor);
    message.mutable_header()->mutable_version()->set_micro(micro);
    return message;
}

// The type is an int so that rows can use numbers the schema doesn't declare, such as 42 or -1.
// The major version comes last with a default of 0, the supported one, so only the row about
// versions has to name it.
PloomMessage errorReply(int type, const std::string& text, std::uint32_t major = 0)
{
    PloomMessage message = reply(major, 0, 17);
    message.mutable_error_response()->set_type(static_cast<proto::ErrorResponse::Type>(type));
    message.mutable_error_response()->set_message(text);
    return message;
}

} // namespace

TEST(PloomReplyChecks, FailureTable)
{
    PloomMessage statusToLogin = reply(0, 0, 17);
    // The call is made for its side effect: asking for the mutable member selects that case of the
    // oneof, even with no field set.
    statusToLogin.mutable_status_response();
    PloomMessage versionTwo = reply(2, 0, 0);
    // The case is the one the row expects, so the version alone can cause the failure.
    versionTwo.mutable_status_response();
    const std::string versionText = "response_parser::checkProtocolVersion(): Received message with incompatible "
                                    "major protocol version: ";

    struct Case {
        const char* name;
        PloomMessage message;
        // The case the caller is waiting for. An error reply throws its own error whatever stands
        // here.
        PloomMessage::MessageTypeCase expected;
        // Whether the exception must be a NotLoggedInException, which lets callers tell "sign in
        // first" from other failures without reading the text.
        bool notLoggedIn;
        std::string text;
    };
    // The rows also fix the order of the checks. The version comes first: an error reply of major
    // 1 is reported as a version problem, and its "x" never shows. Then come error replies, empty
    // messages and cases other than the expected one. A message without a header reads as version
    // 0.0.0, so it passes the version check and fails as empty. Type 10 in the text is the field
    // number of the status response. An empty error text still leaves the blank after the colon.
    const Case cases[] = {
        {"major 2", versionTwo, PloomMessage::kStatusResponse, false,
            versionText + "2 . Supported major version is 0"},
        {"version before case: an error reply of major 1", errorReply(1, "x", 1), PloomMessage::kStatusResponse,
            false, versionText + "1 . Supported major version is 0"},
        {"no case", reply(0, 0, 17), PloomMessage::kSuccessResponse, false,
            "response_parser::handleUnspecifiedResponse(): Received empty message."},
        {"no header, no case", PloomMessage(), PloomMessage::kSuccessResponse, false,
            "response_parser::handleUnspecifiedResponse(): Received empty message."},
        {"status to login", statusToLogin, PloomMessage::kSuccessResponse, false,
            "response_parser::handleUnspecifiedResponse(): Received unexpected response type: 10"},
        {"not_authenticated", errorReply(1, "sign in first"), PloomMessage::kStatusResponse, true,
            "response_parser::handleErrorResponse(): Received error not_authenticated: sign in first"},
        {"authentication_failed", errorReply(2, "wrong"), PloomMessage::kSuccessResponse, true,
            "response_parser::handleErrorResponse(): Received error authentication_failed: wrong"},
        {"ping_failed", errorReply(3, "down"), PloomMessage::kSuccessResponse, false,
            "response_parser::handleErrorResponse(): Received error ping_failed: down"},
        {"not_supported", errorReply(16, ""), PloomMessage::kSuccessResponse, false,
            "response_parser::handleErrorResponse(): Received error not_supported: "},
        {"type 42 is unknown", errorReply(42, "odd"), PloomMessage::kSuccessResponse, false,
            "response_parser::handleErrorResponse(): Received error unknown: odd"},
        {"negative type is unknown", errorReply(-1, "odd"), PloomMessage::kSuccessResponse, false,
            "response_parser::handleErrorResponse(): Received error unknown: odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ploom::response_parser::checkReply(c.message, c.expected);
            // Reached only if checkReply() returns; without it a wrongly accepted reply would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ploom::Exception& e) {
            // Casting a pointer gives null on a mismatch where casting a reference would throw.
            // Comparing with the flag tests both directions: types 1 and 2 must give the special
            // class, the other rows must not.
            EXPECT_EQ(dynamic_cast<const ploom::NotLoggedInException*>(&e) != nullptr, c.notLoggedIn);
            EXPECT_EQ(e.what(), c.text);
        }
    }
}

TEST(PloomReplyChecks, AnyMinorAndMicroOfMajorZeroIsAccepted)
{
    // Minor 5 and micro 3 differ from the 0 and 17 used elsewhere in these tests, so a comparison
    // of more than the major number would fail here.
    PloomMessage message = reply(0, 5, 3);
    message.mutable_status_response()->set_status(true);
    EXPECT_NO_THROW(ploom::response_parser::checkReply(message, PloomMessage::kStatusResponse));
}

TEST(PloomConversions, SearchRequestAndItsRangeChecks)
{
    ploom::SoundSearchRequest request;
    request.keyword = "kick";
    request.key = "C#m";
    request.myLibrary = ploom::SoundSearchRequest::MyLibrary::not_downloaded;
    request.type = ploom::SoundSearchRequest::Type::loop;
    // A negative value has to survive, so the field must stay signed on both sides.
    request.bpmMin = -1;
    request.bpmMax = 180;
    request.page = 2;
    request.limit = 50;
    // The repeated 7 and the unsorted 1 show that ids are neither merged nor reordered.
    request.soundIds = {7, 7, 1};
    const proto::SoundSearchRequest converted = ploom::toProto(request);
    EXPECT_EQ(converted.keyword(), "kick");
    EXPECT_EQ(converted.key(), "C#m");
    EXPECT_EQ(converted.my_library(), proto::SoundSearchRequest::not_downloaded);
    EXPECT_EQ(converted.type(), proto::SoundSearchRequest::loop);
    EXPECT_EQ(converted.bpm_min(), -1);
    EXPECT_EQ(converted.bpm_max(), 180);
    EXPECT_EQ(converted.page(), 2);
    EXPECT_EQ(converted.limit(), 50);
    EXPECT_EQ(std::vector<std::uint64_t>(converted.sound_ids().begin(), converted.sound_ids().end()),
        (std::vector<std::uint64_t>{7, 7, 1}));

    // Plain integers, because the values to test have no enumerator.
    struct Case {
        int type;
        int library;
        const char* text;
    };
    // Type 3 and library 4 lie just outside what is accepted or further, and -1 lies below. Types
    // 2 and 0 pass, so those rows get as far as the library check.
    const Case cases[] = {
        {3, 4, "toProto: PLOOM type 'Type' unknown"}, // the type is checked first
        {-1, 0, "toProto: PLOOM type 'Type' unknown"},
        {2, 4, "toProto: PLOOM type 'MyLibrary' unknown"},
        {0, -1, "toProto: PLOOM type 'MyLibrary' unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ploom::SoundSearchRequest bad;
        // The casts carry the bad numbers into the request unchanged; the range check is left to
        // toProto().
        bad.type = static_cast<ploom::SoundSearchRequest::Type>(c.type);
        bad.myLibrary = static_cast<ploom::SoundSearchRequest::MyLibrary>(c.library);
        try {
            ploom::toProto(bad);
            ADD_FAILURE() << "converted";
        } catch (const ploom::Exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(PloomConversions, SearchResponseKeepsSoundOrderAndTheLastOfARepeatedRelease)
{
    proto::SoundSearchResponse response;
    // The ids are unsorted and 9 comes twice, so sorting or merging by id would change the result.
    for (const std::uint64_t id : {9u, 3u, 9u}) {
        auto* sound = response.add_sounds();
        sound->set_id(id);
        // The name is derived from the id, so the middle sound can be recognised as "n3".
        sound->set_name("n" + std::to_string(id));
        sound->set_duration("0:03");
        sound->set_bpm("120");
        sound->set_extension("wav");
        sound->set_signature("4/4");
        sound->set_type("loop");
        sound->set_release_id(5);
        sound->add_instrumentchain("drums");
        sound->add_instrumentchain("kick");
        sound->add_styles("house");
    }
    // Deliberately different from the three sounds added, so a total that was counted instead of
    // copied would show.
    response.set_total_results(77);
    // Release 5 is added twice with 6 between them. Only the second one has a publisher, so the
    // result shows which of the two was kept.
    auto* first = response.add_releases();
    first->set_id(5);
    first->set_name("old");
    auto* other = response.add_releases();
    other->set_id(6);
    other->set_name("other");
    auto* last = response.add_releases();
    last->set_id(5);
    last->set_name("new");
    last->set_publisher("label");

    const ploom::SoundSearchResponse result = ploom::fromProto(response);
    ASSERT_EQ(result.sounds.size(), 3u);
    EXPECT_EQ(result.sounds[0].id, 9u);
    EXPECT_EQ(result.sounds[1].id, 3u);
    EXPECT_EQ(result.sounds[2].id, 9u);
    // The middle sound is the only one with id 3; its fields stand for the conversion of all
    // three.
    const ploom::Sound& sound = result.sounds[1];
    EXPECT_EQ(sound.name, "n3");
    EXPECT_EQ(sound.duration, "0:03");
    EXPECT_EQ(sound.bpm, "120");
    EXPECT_EQ(sound.extension, "wav");
    EXPECT_EQ(sound.signature, "4/4");
    EXPECT_EQ(sound.type, "loop");
    EXPECT_EQ(sound.releaseId, 5u);
    EXPECT_EQ(sound.instrumentChain, (std::vector<std::string>{"drums", "kick"}));
    EXPECT_EQ(sound.styles, (std::vector<std::string>{"house"}));
    EXPECT_EQ(result.totalResults, 77u);
    // Three releases become two entries because the result is keyed by id.
    ASSERT_EQ(result.releases.size(), 2u);
    // at() throws for a missing key, where operator[] would quietly add an empty release.
    EXPECT_EQ(result.releases.at(5).name, "new");
    EXPECT_EQ(result.releases.at(5).publisher, "label");
    EXPECT_EQ(result.releases.at(6).name, "other");
}
