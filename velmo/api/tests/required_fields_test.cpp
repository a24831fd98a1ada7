// Required fields through nested messages, and the bytes that must not parse at all.
#include "WireBytes.h"

#include "velmo/api/changelogs/proto/changelog_list.pb.h"
#include "velmo/api/download/proto/full_product.pb.h"
#include "velmo/api/download/proto/player.pb.h"
#include "velmo/api/download/proto/update.pb.h"
#include "velmo/api/medium/proto/medium.pb.h"
#include "velmo/api/product/proto/product_list.pb.h"
#include "velmo/api/product/proto/resource.pb.h"
#include "velmo/api/product/proto/resource_all_list.pb.h"
#include "velmo/api/proto/response.pb.h"
#include "velmo/api/sync/proto/delete_object.pb.h"
#include "velmo/api/sync/proto/get_metadata.pb.h"
#include "velmo/api/sync/proto/get_object.pb.h"
#include "velmo/api/toggles/proto/get_toggles.pb.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace api = zel::cloud::api;
using api::test::wire;
using google::protobuf::Message;

namespace {

// The two steps of reading a message, decoding and the check for required fields, can fail
// separately. These values say which step is expected to stop a case.
enum class Outcome {
    // Decodes, and each required field is present, also inside the nested messages that were sent.
    // Optional parts may be absent: an empty text is enough for the changelog reply.
    Initialised,
    // The bytes decode, but a required field is unset somewhere in the tree. An enum number the
    // proto2 schema does not declare ends up here as well: the parser puts it among the unknown
    // fields and leaves the field itself unset.
    MissingRequired,
    // The decoder itself gives up, as with a length that runs past the end, a field number of zero
    // or a proto3 string that is not UTF-8.
    Malformed
};

// Bytes for one message type together with the expected result. Nothing is built through setters
// here, since many of these inputs are states a complete message cannot have.
struct RequiredCase {
    const char* name;
    // Serves just to choose the type; the tests call New on it and parse into the copy. The
    // reference stays valid because default instances live as long as the program.
    const Message& prototype;
    // Owns its text, because many entries are joined from head, artifact and a literal; a plain
    // pointer into such a temporary would dangle.
    std::string bytes;
    Outcome outcome;
};

// An initialised head under field 1 of a reply: id "h", timestamp 0, status OK.
const std::string head = "0a 0e 0a 01 'h' 11 0000000000000000 18 00 ";

// An artifact with exactly its seven required fields, in wire order.
const std::string artifact = "3a 01 't' 4a 01 'd' 52 01 'p' 68 01 72 01 '1' 7a 01 'u' 88 01 01";

// Built at start-up from head and artifact, which therefore have to be defined above it in this
// file. Lengths are written by hand and must follow any change to those two. For example, artifact
// is 20 bytes (14), and with its own tag and length the body around it is 22 (16). Many cases come
// in pairs that differ in one detail: a medium entry of type 0 is complete because 0 is a declared
// value, while 9 is not declared and an omitted type is missing despite the field's declared
// default.
const RequiredCase requiredCases[] = {
    // Common head and error body.
    {"HeadWithoutId", api::base::ErrorResponse::default_instance(),
        "0a 0b 11 0000000000000000 18 00", Outcome::MissingRequired},
    {"HeadWithoutTimestamp", api::base::ErrorResponse::default_instance(),
        "0a 05 0a 01 'h' 18 00", Outcome::MissingRequired},
    {"HeadStatusOutOfRange", api::base::ErrorResponse::default_instance(),
        "0a 0e 0a 01 'h' 11 0000000000000000 18 02", Outcome::MissingRequired},
    {"PaginationWithoutPerPage", api::base::ErrorResponse::default_instance(),
        "0a 12 0a 01 'h' 11 0000000000000000 18 00 32 02 08 01", Outcome::MissingRequired},
    {"FieldErrorWhoseErrorHasNoId", api::base::ErrorResponse::default_instance(),
        "0a 20 0a 01 'h' 11 0000000000000000 18 01 2a 10 0a 03 0a 01 'x' 12 09 0a 05 'email' 12 00",
        Outcome::MissingRequired},
    {"ReplyWithoutBody", api::base::ServerToClient::default_instance(), head, Outcome::MissingRequired},
    {"ReplyWithEmptyBody", api::base::ServerToClient::default_instance(), head + "12 00", Outcome::Initialised},

    // Products and resources.
    {"NoOwnedProducts", api::product::ServerToClient::default_instance(), head + "12 00", Outcome::Initialised},
    {"OwnedProductWithoutUpid", api::product::ServerToClient::default_instance(),
        head + "12 04 0a 02 20 01", Outcome::MissingRequired},
    {"ProductCarryingRetiredFields", api::product::ServerToClient::default_instance(),
        head + "12 0a 0a 08 0a 01 'p' 10 05 1a 01 'z'", Outcome::Initialised},
    {"MappingWithoutResources", api::product::resource_all_list::ServerToClient::default_instance(),
        head + "12 05 0a 03 0a 01 'p'", Outcome::Initialised},
    {"ResourceWithoutMd5", api::product::resource_all_list::ServerToClient::default_instance(),
        head + "12 13 0a 11 0a 01 'p' 12 0c 0a 01 'i' 12 01 'k' 22 01 't' 2a 01 'v'", Outcome::MissingRequired},
    {"OneResourceReplyWithoutResource", api::resource::ServerToClient::default_instance(), head + "12 00",
        Outcome::MissingRequired},

    // Download metadata: the three replies share one wire form.
    {"FullProductReply", api::download::full_product::ServerToClient::default_instance(),
        head + "12 16 0a 14 " + artifact, Outcome::Initialised},
    {"UpdateReplyFromTheSameBytes", api::download::update::ServerToClient::default_instance(),
        head + "12 16 0a 14 " + artifact, Outcome::Initialised},
    {"PlayerReplyFromTheSameBytes", api::download::player::ServerToClient::default_instance(),
        head + "12 16 0a 14 " + artifact, Outcome::Initialised},
    {"DownloadReplyWithoutBody", api::download::full_product::ServerToClient::default_instance(), head,
        Outcome::MissingRequired},
    {"ArtifactTypeOutOfRange", api::download::Artifact::default_instance(),
        "3a 01 't' 4a 01 'd' 52 01 'p' 68 01 72 01 '1' 7a 01 'u' 88 01 08", Outcome::MissingRequired},
    {"ArtifactPlatformOutOfRange", api::download::Artifact::default_instance(),
        "3a 01 't' 4a 01 'd' 52 01 'p' 68 04 72 01 '1' 7a 01 'u' 88 01 01", Outcome::MissingRequired},
    {"RequirementWithOnlyUpid", api::download::Artifact::default_instance(),
        "1a 03 0a 01 'r' " + artifact, Outcome::Initialised},
    {"FileWithoutFilesize", api::download::full_product::ServerToClient::default_instance(),
        head + "12 23 0a 21 " + artifact + " 9a 01 0a 0a 01 'f' 10 00 20 01 2a 01 'h'", Outcome::MissingRequired},

    // Install medium.
    {"MediumWithoutEntries", api::medium::Medium::default_instance(), "0a 01 'b' 12 01 '2'", Outcome::Initialised},
    {"MediumEntryWithoutType", api::medium::Medium::default_instance(),
        "0a 01 'b' 12 01 '2' 1a 09 0a 01 'a' 12 01 '1' 1a 01 'x'", Outcome::MissingRequired},
    {"MediumEntryTypeOutOfRange", api::medium::Medium::default_instance(),
        "0a 01 'b' 12 01 '2' 1a 0b 0a 01 'a' 12 01 '1' 1a 01 'x' 20 09", Outcome::MissingRequired},
    {"MediumEntryOfUnknownType", api::medium::Medium::default_instance(),
        "0a 01 'b' 12 01 '2' 1a 0b 0a 01 'a' 12 01 '1' 1a 01 'x' 20 00", Outcome::Initialised},

    // Feature toggles (proto2: strings are bytes) and changelogs (proto3: strings are UTF-8).
    {"TogglesWithoutEntries", api::toggles::ServerToClient::default_instance(), head + "12 03 0a 01 'p'",
        Outcome::Initialised},
    {"TogglesBodyWithoutUpid", api::toggles::ServerToClient::default_instance(), head + "12 00",
        Outcome::MissingRequired},
    {"ToggleWithEmptyValue", api::toggles::ServerToClient::default_instance(),
        head + "12 0a 0a 01 'p' 12 05 0a 01 'k' 12 00", Outcome::Initialised},
    {"ToggleWithoutValue", api::toggles::ServerToClient::default_instance(),
        head + "12 08 0a 01 'p' 12 03 0a 01 'k'", Outcome::MissingRequired},
    {"ToggleValueNotUtf8", api::toggles::ServerToClient::default_instance(),
        head + "12 0b 0a 01 'p' 12 06 0a 01 'k' 12 01 ff", Outcome::Initialised},
    {"ChangelogReplyWithNothing", api::changelog::ServerToClient::default_instance(), "", Outcome::Initialised},
    {"ChangelogHeadWithoutTimestamp", api::changelog::ServerToClient::default_instance(),
        "0a 05 0a 01 'h' 18 00", Outcome::MissingRequired},
    {"ChangelogHtmlNotUtf8", api::changelog::ServerToClient::default_instance(),
        "12 07 0a 05 12 03 ff fe 'b'", Outcome::Malformed},

    // Sync.
    {"SyncObjectTypeOutOfRange", api::sync::get_sync::ServerToClient::default_instance(),
        head + "12 0d 0a 05 0a 01 'u' 10 02 12 04 08 00 10 05", Outcome::MissingRequired},
    {"SyncObjectOfPlaylistType", api::sync::get_sync::ServerToClient::default_instance(),
        head + "12 0d 0a 05 0a 01 'u' 10 01 12 04 08 00 10 05", Outcome::Initialised},
    {"SyncListEntryWithoutMetadata", api::sync::get_sync_meta::ServerToClient::default_instance(),
        head + "12 09 0a 07 0a 05 0a 01 'u' 10 00", Outcome::MissingRequired},
    {"DeleteReplyHasNoBody", api::sync::ServerToClient::default_instance(), head, Outcome::Initialised},

    // Bytes that are no valid encoding.
    {"LengthBeyondBuffer", api::base::ErrorResponse::default_instance(), "0a 05 0a 01", Outcome::Malformed},
    {"FieldNumberZero", api::base::Error::default_instance(), "00 00", Outcome::Malformed},
    {"EndGroupAtTopLevel", api::base::Error::default_instance(), "0c", Outcome::Malformed},
};

// Test names already say which case; print just the name, not the struct's bytes.
void PrintTo(const RequiredCase& c, std::ostream* os) { *os << c.name; }

// Carries no fixture state; both tests below run for each entry of requiredCases.
class RequiredFields : public ::testing::TestWithParam<RequiredCase> {};

// Takes the two steps apart. A partial parse ignores missing required fields, so its result speaks
// for the encoding alone, and IsInitialized then answers for the required fields.
TEST_P(RequiredFields, PartialParseThenInitialisationCheck)
{
    const RequiredCase& c = GetParam();
    const std::string bytes = wire(c.bytes);
    // A fresh object for each run; the shared default instance must not be written to.
    std::unique_ptr<Message> message(c.prototype.New());
    const bool parsed = message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
    // MissingRequired expects true here, since the bytes themselves are well formed. The assertion
    // ends the test on a mismatch, as the check below would then have no meaning.
    ASSERT_EQ(parsed, c.outcome != Outcome::Malformed);
    // After a failed parse the message may be partly filled, so its state is not examined.
    if (parsed) {
        // The dump shows which fields arrived. An enum number that was not accepted appears there
        // as an unknown field, not under its name.
        EXPECT_EQ(message->IsInitialized(), c.outcome == Outcome::Initialised) << message->DebugString();
    }
}

// The ordinary parse call folds both kinds of failure into one false, which is what a caller sees
// who does not ask for a partial parse. So HeadWithoutId and LengthBeyondBuffer give the same
// result here, and the test above is the one that tells them apart.
TEST_P(RequiredFields, FullParseFailsUnlessInitialised)
{
    const RequiredCase& c = GetParam();
    const std::string bytes = wire(c.bytes);
    std::unique_ptr<Message> message(c.prototype.New());
    // Proto3 replies are covered too: a changelog reply has no required fields of its own, but a
    // head inside it without a timestamp still makes the whole parse fail.
    EXPECT_EQ(message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())),
        c.outcome == Outcome::Initialised);
}

// Case names end up in the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Messages, RequiredFields, ::testing::ValuesIn(requiredCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
