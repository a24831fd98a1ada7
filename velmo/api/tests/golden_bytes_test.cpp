// Serialised forms written by hand from the field numbers: a wrong number, wire type or label in a
// schema changes these bytes.
#include "WireBytes.h"

#include "velmo/api/auth/proto/url_token.pb.h"
#include "velmo/api/changelogs/proto/changelog_list.pb.h"
#include "velmo/api/download/proto/artifact.pb.h"
#include "velmo/api/medium/proto/medium.pb.h"
#include "velmo/api/product/proto/resource.pb.h"
#include "velmo/api/proto/response.pb.h"
#include "velmo/api/sync/proto/put_object.pb.h"
#include "velmo/api/users/proto/url_root.pb.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace api = zel::cloud::api;
using api::test::hex;
using api::test::wire;
using google::protobuf::Message;

namespace {

// One message described twice, by setters and by hand-written bytes. The tests below check the two
// against each other in both directions.
struct GoldenCase {
    const char* name;
    // A factory rather than a finished message, so that each test run gets a fresh object it owns.
    std::function<std::unique_ptr<Message>()> build;
    // In the notation of wire. An empty text stands for a message with no field set, which
    // serialises to zero bytes.
    const char* bytes;
};

// Nests messages three levels deep below the head, so the expected lengths have to add up from the
// inside out. The error takes 26 + 2 + 3 = 31 bytes (1f) and the field error 7 + 5 = 12 (0c). With
// two bytes of tag and length each, error_message is 33 + 14 = 47 (2f).
std::unique_ptr<Message> errorReply()
{
    auto reply = std::make_unique<api::base::ErrorResponse>();
    auto* head = reply->mutable_response_head();
    head->set_id("r1");
    // 1.5 is 3ff8000000000000 as an IEEE double. The wire has the low byte first, hence
    // 000000000000f83f, and a value with differing bytes shows up a wrong byte order where 0 would
    // not.
    head->set_timestamp(1.5);
    head->set_status(api::base::ResponseHead::ERROR);
    auto* error = head->mutable_error_message()->mutable_error();
    error->set_id("base-token_expired_error");
    error->set_target(api::base::Error::USER);
    error->set_message("m");
    // mutable_error_message returns the same object as above, so the field error joins the error
    // already set there.
    auto* fieldError = head->mutable_error_message()->add_field_errors();
    fieldError->set_field("email");
    fieldError->mutable_error()->set_id("e");
    return reply;
}

// Set in declaration order, which differs from the wire order.
std::unique_ptr<Message> fullArtifact()
{
    using api::download::Artifact;
    // Field numbers from 16 up need a two-byte tag. For dependencies, number 16 with wire type 2
    // gives 16 * 8 + 2 = 130, written as 82 01.
    auto a = std::make_unique<Artifact>();
    a->set_update_id("u1");
    a->set_upid("p");
    a->set_title("T");
    a->set_version("1.0");
    a->set_platform(Artifact::pc_platform);
    a->set_release_date("2020-01-02 03:04:05");
    a->set_type(Artifact::update_type);
    a->set_priority(Artifact::critical_priority);
    a->set_info("i");
    a->set_language(Artifact::en_language);
    a->set_os_min("10");
    a->set_os_max("11");
    a->set_status(Artifact::live_status);
    a->set_auth_required(true);
    a->set_head_version(true);
    auto* requirement = a->add_requirements();
    requirement->set_upid("r");
    requirement->set_min_version("1");
    requirement->set_max_version("2");
    requirement->set_modifier(Artifact::Requirement::negate_modifier);
    // With just upid and min_version set, the entry is 3 + 3 = 6 bytes long. The requirement above
    // sets four fields and takes 3 + 3 + 3 + 2 = 11 (0b).
    auto* dependency = a->add_dependencies();
    dependency->set_upid("q");
    dependency->set_min_version("3");
    auto* file = a->add_files();
    file->set_target_file("f.zip");
    file->set_target_dir(Artifact::File::install_dir);
    // Uses the top and the bottom bit, so a signed or 32-bit field type on the way would show. The
    // varint carries seven bits a byte, low group first: 81 for the lowest bit, eight times 80,
    // then 01 for bit 63, ten bytes in all.
    file->set_filesize(0x8000000000000001ULL);
    file->set_type(Artifact::File::zip_type);
    file->set_url("h");
    return a;
}

// Two entries, to check that a repeated field repeats its tag and keeps the order of the add
// calls. Each entry is 3 + 3 + 7 + 2 = 15 bytes (0f).
std::unique_ptr<Message> medium()
{
    auto m = std::make_unique<api::medium::Medium>();
    m->set_bundle_upid("9a1b2c3d-0000-4000-8000-00000000000a");
    m->set_bundle_version("2");
    auto* first = m->add_local_artifacts();
    first->set_upid("a");
    first->set_version("1");
    first->set_filepath("x.iso");
    // This is also the declared default of the field. It is still written, as 20 03, because it
    // was set explicitly.
    first->set_type(api::download::Artifact::new_product_type);
    auto* second = m->add_local_artifacts();
    second->set_upid("c");
    second->set_version("2");
    second->set_filepath("y.zip");
    second->set_type(api::download::Artifact::update_type);
    return m;
}

std::unique_ptr<Message> accountCreation()
{
    auto request = std::make_unique<api::users::url_root::ClientToServer>();
    request->set_email("a");
    request->set_email_repeat("a");
    request->set_password("p");
    request->set_password_repeat("p");
    // Set but empty, which differs from absent in proto2: the field is written as 2a 00.
    request->set_first_name("");
    request->set_last_name("L");
    request->set_country("DE");
    request->set_language("de");
    return request;
}

// To add a case, write the bytes from the schema rather than copying the serialiser's output, or
// the comparison proves nothing. Fields go in ascending number, whatever order the setters ran in.
// A length counts the bytes after it, so a change in a nested message also changes the lengths of
// the messages around it.
const GoldenCase goldenCases[] = {
    {"ErrorReplyHead", errorReply,
        "0a 40" // response_head
        "  0a 02 'r1'" //   id
        "  11 000000000000f83f" //   timestamp 1.5, little-endian double
        "  18 01" //   status ERROR
        "  2a 2f" //   error_message
        "    0a 1f" //     error
        "      0a 18 'base-token_expired_error'" //       id
        "      10 01" //       target USER
        "      1a 01 'm'" //       message
        "    12 0c" //     field_errors[0]
        "      0a 05 'email'" //       field
        "      12 03 0a 01 'e'"}, //       error.id
    {"ArtifactWithFilesAndRequirements", fullArtifact,
        "0a 01 'i'" // info (1)
        "10 01" // status live (2)
        "1a 0b 0a 01 'r' 12 01 '1' 1a 01 '2' 20 01" // requirements (3): upid, min, max, negate
        "22 02 '10'" // os_min (4)
        "2a 02 '11'" // os_max (5)
        "30 02" // language en (6)
        "3a 01 'T'" // title (7)
        "40 01" // auth_required (8)
        "4a 13 '2020-01-02 03:04:05'" // release_date (9)
        "52 01 'p'" // upid (10)
        "58 01" // head_version (11)
        "60 01" // priority critical (12)
        "68 01" // platform pc (13)
        "72 03 '1.0'" // version (14)
        "7a 02 'u1'" // update_id (15)
        "82 01 06 0a 01 'q' 12 01 '3'" // dependencies (16)
        "88 01 01" // type update (17)
        "9a 01 19" // files (19)
        "  0a 05 'f.zip'" //   target_file
        "  10 01" //   target_dir install_dir
        "  18 81 80 80 80 80 80 80 80 80 01" //   filesize 2^63 + 1
        "  20 03" //   type zip
        "  2a 01 'h'"}, //   url
    {"MediumDescriptor", medium,
        "0a 24 '9a1b2c3d-0000-4000-8000-00000000000a'" // bundle_upid
        "12 01 '2'" // bundle_version
        "1a 0f 0a 01 'a' 12 01 '1' 1a 05 'x.iso' 20 03" // local_artifacts[0], new_product_type
        "1a 0f 0a 01 'c' 12 01 '2' 1a 05 'y.zip' 20 01"},
    {"EmptyResponseBody",
        [] {
            auto reply = std::make_unique<api::base::ServerToClient>();
            reply->mutable_response_head()->set_id("h");
            // Zero and OK equal the values read from an unset field, yet both are written because
            // proto2 tracks presence.
            reply->mutable_response_head()->set_timestamp(0);
            reply->mutable_response_head()->set_status(api::base::ResponseHead::OK);
            // Calling the mutable accessor is enough to make the empty body present, which gives
            // the final 12 00.
            reply->mutable_response_body();
            return std::unique_ptr<Message>(std::move(reply));
        },
        "0a 0e 0a 01 'h' 11 0000000000000000 18 00  12 00"},
    {"TokenValidUntilMinusOne",
        [] {
            auto token = std::make_unique<api::auth::Token>();
            // A negative int64 is sign-extended to 64 bits and takes the full ten varint bytes:
            // nine times ff, then 01.
            token->set_valid_until(-1);
            return std::unique_ptr<Message>(std::move(token));
        },
        "10 ff ff ff ff ff ff ff ff ff 01"},
    {"LoginRequestWithoutScope",
        [] {
            auto request = std::make_unique<api::auth::url_token::ClientToServer>();
            request->set_username("u");
            request->set_password("p");
            return std::unique_ptr<Message>(std::move(request));
        },
        "0a 01 'u' 12 01 'p'"},
    {"EmptyLoginRequest", [] { return std::unique_ptr<Message>(new api::auth::url_token::ClientToServer); }, ""},
    {"AccountCreationInFieldOrder", accountCreation,
        "0a 01 'a' 12 01 'a' 1a 01 'p' 22 01 'p' 2a 00 32 01 'L' 3a 02 'DE' 42 02 'de'"},
    {"ResourceFieldsInOrder",
        [] {
            // The setters run in exactly the reverse of the field numbers, so the expected bytes
            // show that call order has no effect.
            auto resource = std::make_unique<api::resource::Resource>();
            resource->set_value("v");
            resource->set_type("t");
            resource->set_md5("m");
            resource->set_key("k");
            resource->set_resource_id("i");
            return std::unique_ptr<Message>(std::move(resource));
        },
        "0a 01 'i' 12 01 'k' 1a 01 'm' 22 01 't' 2a 01 'v'"},
    {"SyncPutWithOnlyType",
        [] {
            auto request = std::make_unique<api::sync::put_sync::ClientToServer>();
            // The enum value is 0, and it is written as 08 00 because it was set.
            request->set_type(api::sync::track);
            return std::unique_ptr<Message>(std::move(request));
        },
        "08 00"},
    // Proto3: no head is fine, and the empty upid is not written.
    {"ChangelogReplyWithoutHead",
        [] {
            auto reply = std::make_unique<api::changelog::ServerToClient>();
            reply->mutable_response_body()->mutable_changelog()->set_upid("");
            reply->mutable_response_body()->mutable_changelog()->set_html("<b>");
            return std::unique_ptr<Message>(std::move(reply));
        },
        "12 07 0a 05 12 03 '<b>'"},
};

// Test names already say which case; print just the name, not the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Carries no fixture state; it ties the two tests below to the table, so each entry runs through
// both.
class GoldenBytes : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenBytes, SerialisesToTheHandWrittenBytes)
{
    const auto message = GetParam().build();
    // Checked before serialising, because SerializeToArray expects the required fields to be set.
    // On failure the message lists the ones that are missing.
    EXPECT_TRUE(message->IsInitialized()) << message->InitializationErrorString();
    // Both sides go through hex, so the spacing of the hand-written text does not matter and a
    // mismatch prints as readable bytes.
    EXPECT_EQ(hex(api::test::serialise(*message)), hex(wire(GetParam().bytes)));
}

// Covers the reading direction, starting from the hand-written bytes rather than from this
// program's own output.
TEST_P(GoldenBytes, ParsesTheHandWrittenBytesBackIntoTheSameMessage)
{
    const auto expected = GetParam().build();
    const std::string bytes = wire(GetParam().bytes);
    // New creates an empty message of the same concrete type, which lets one test serve every
    // schema in the table. The caller owns the result.
    std::unique_ptr<Message> parsed(expected->New());
    ASSERT_TRUE(parsed->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    // Equals tells a field set to its default from an unset one, so lost presence counts as a
    // difference here.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*expected, *parsed))
        << "expected:\n"
        << expected->DebugString() << "parsed:\n"
        << parsed->DebugString();
    // Serialising the parsed copy has to give the input back byte for byte, so a dropped or
    // altered field is noticed here too.
    EXPECT_EQ(hex(api::test::serialise(*parsed)), hex(bytes));
}

// The case name becomes part of the test name, so it must be unique in the table and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, GoldenBytes, ::testing::ValuesIn(goldenCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
