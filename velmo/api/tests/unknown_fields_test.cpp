// Fields a message does not know (unknown numbers, undeclared enum numbers, a wrong wire type)
// survive a parse and are written again after the known fields.
#include "WireBytes.h"

#include "velmo/api/changelogs/proto/changelog.pb.h"
#include "velmo/api/download/proto/artifact.pb.h"
#include "velmo/api/medium/proto/medium.pb.h"
#include "velmo/api/product/proto/product.pb.h"
#include "velmo/api/proto/response.pb.h"
#include "velmo/api/sync/proto/sync.pb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>

namespace api = zel::cloud::api;
using api::test::hex;
using api::test::wire;
using google::protobuf::Message;

namespace {

// Adapts a check on one generated type to the common signature the table stores. T must be the
// type of the row's prototype, because the downcast is not verified and a mismatch would be
// undefined behaviour.
template <typename T>
std::function<void(const Message&)> reads(std::function<void(const T&)> check)
{
    return [check](const Message& m) { check(static_cast<const T&>(m)); };
}

// One row: the parsed message must pass check, and then its serialised form must equal out if that
// is given.
struct UnknownCase {
    const char* name;
    // A default instance, used only to create a fresh message of the same concrete type through
    // New(), so one test body serves all the message types.
    const Message& prototype;
    std::string in;
    std::optional<std::string> out; // absent: whether they are written again is not promised
    std::function<void(const Message&)> check;
};

// Shared tail for an Artifact row that has to end up initialized. It must stay above the table,
// since both are built during static initialisation in order of definition. The last field has a
// two-byte tag: 88 01 is 136, or 17 * 8 + 0, so field 17 as a varint, here with value 1.
const std::string artifact = "3a 01 't' 4a 01 'd' 52 01 'p' 68 01 72 01 '1' 7a 01 'u' 88 01 01";

using api::download::Artifact;

const UnknownCase unknownCases[] = {
    {"ErrorTargetOutOfRange", api::base::Error::default_instance(), "0a 01 'x' 10 07 1a 01 'm'",
        "0a 01 'x' 1a 01 'm' 10 07", reads<api::base::Error>([](const api::base::Error& e) {
            // Tag 10 is field 2 as a varint, and 7 is not a declared target. The field stays unset
            // and the getter falls back to its default, while 10 07 moves behind the message text.
            EXPECT_FALSE(e.has_target());
            EXPECT_EQ(e.target(), api::base::Error::DEV);
            EXPECT_EQ(e.message(), "m");
        })},
    {"HeadFieldNine", api::base::ResponseHead::default_instance(),
        "0a 01 'h' 48 05 11 0000000000000000 18 00 32 04 08 01 10 02",
        "0a 01 'h' 11 0000000000000000 18 00 32 04 08 01 10 02 48 05",
        reads<api::base::ResponseHead>([](const api::base::ResponseHead& h) {
            // Tag 48 is 72, or 9 * 8 + 0: field 9 as a varint. Skipping it must not disturb the
            // fields that follow, down to the nested pagination.
            EXPECT_TRUE(h.IsInitialized());
            EXPECT_EQ(h.pagination().per_page(), 2u);
        })},
    {"HeadStatusOutOfRange", api::base::ResponseHead::default_instance(), "0a 01 'h' 11 0000000000000000 18 02",
        "0a 01 'h' 11 0000000000000000 18 02", reads<api::base::ResponseHead>([](const api::base::ResponseHead& h) {
            // Status is required, so an undeclared value leaves the head uninitialized even though
            // the field was on the wire. The bytes keep their place because they were already
            // last.
            EXPECT_FALSE(h.has_status());
            EXPECT_EQ(h.status(), api::base::ResponseHead::OK);
            EXPECT_FALSE(h.IsInitialized());
        })},
    {"HeadIdWithWrongWireType", api::base::ResponseHead::default_instance(), "08 01 11 0000000000000000 18 00",
        "11 0000000000000000 18 00 08 01",
        reads<api::base::ResponseHead>([](const api::base::ResponseHead& h) { EXPECT_FALSE(h.has_id()); })},
    {"ArtifactTypeOutOfRange", Artifact::default_instance(),
        "88 01 08 3a 01 't' 4a 01 'd' 52 01 'p' 68 01 72 01 '1' 7a 01 'u'", "3a 01 't' 4a 01 'd' 52 01 'p' 68 01 72 01 '1' 7a 01 'u' 88 01 08",
        reads<Artifact>([](const Artifact& a) {
            // Value 8 is undeclared for required field 17, so the artifact counts as incomplete.
            EXPECT_FALSE(a.has_type());
            EXPECT_EQ(a.type(), Artifact::unknown_type);
            EXPECT_FALSE(a.IsInitialized());
        })},
    {"ArtifactOptionalEnumsOutOfRange", Artifact::default_instance(), "10 04 30 07 60 05 " + artifact, std::nullopt,
        reads<Artifact>([](const Artifact& a) {
            // Fields 2, 6 and 12 carry undeclared values, but they are optional: the getters
            // return defaults and the message is still initialized.
            EXPECT_EQ(a.status(), Artifact::unknown_status);
            EXPECT_EQ(a.language(), Artifact::unknown_language);
            EXPECT_EQ(a.priority(), Artifact::unknown_priority);
            EXPECT_TRUE(a.IsInitialized());
        })},
    {"MediumEntryTypeOutOfRange", api::medium::Medium_LocalArtifact::default_instance(),
        "0a 01 'a' 20 09 12 01 '1' 1a 01 'x'", "0a 01 'a' 12 01 '1' 1a 01 'x' 20 09",
        reads<api::medium::Medium::LocalArtifact>([](const api::medium::Medium::LocalArtifact& e) {
            // The fallback here is new_product_type, unlike the unknown_type that Artifact itself
            // falls back to.
            EXPECT_FALSE(e.has_type());
            EXPECT_EQ(e.type(), Artifact::new_product_type);
        })},
    {"ProductRetiredFields", api::product::Product::default_instance(), "10 05 0a 01 'p' 1a 01 'z'",
        "0a 01 'p' 10 05 1a 01 'z'", reads<api::product::Product>([](const api::product::Product& p) {
            // Fields 2 and 3 are both unknown and keep their order of arrival, though one came
            // before upid and the other after it.
            EXPECT_EQ(p.upid(), "p");
            EXPECT_FALSE(p.subscribed());
        })},
    {"SyncTypeOutOfRange", api::sync::SyncObject::default_instance(), "10 02 0a 01 'u'", "0a 01 'u' 10 02",
        reads<api::sync::SyncObject>([](const api::sync::SyncObject& o) { EXPECT_FALSE(o.IsInitialized()); })},
    {"ChangelogFieldThree", api::changelog::Changelog::default_instance(), "0a 01 'p' 1a 01 'z' 12 01 'h'", std::nullopt,
        reads<api::changelog::Changelog>([](const api::changelog::Changelog& c) {
            // The unknown field sits between the two known ones, so reading html shows that
            // parsing carried on past it.
            EXPECT_EQ(c.upid(), "p");
            EXPECT_EQ(c.html(), "h");
        })},
};

// Test names already say which case; print just the name, not the struct's bytes.
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class UnknownFields : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownFields, AreKeptAndWrittenAfterTheKnownOnes)
{
    const UnknownCase& c = GetParam();
    const std::string bytes = wire(c.in);
    std::unique_ptr<Message> message(c.prototype.New());
    // The partial parse is needed because some rows lack a required field once its value is set
    // aside as unknown; ParseFromArray would return false for them.
    ASSERT_TRUE(message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())));
    c.check(*message);
    if (c.out) {
        // Serialising is partial for the same reason. The expected text goes through wire and hex
        // too, so spacing and quoted letters in the table don't affect the comparison.
        EXPECT_EQ(hex(api::test::serialisePartial(*message)), hex(wire(*c.out)));
    }
}

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Messages, UnknownFields, ::testing::ValuesIn(unknownCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
