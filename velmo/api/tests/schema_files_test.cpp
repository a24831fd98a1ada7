// What the wire bytes cannot show: file names and packages in the descriptor pool, syntax,
// explicitly declared defaults, presence against default, and retired numbers.
#include "velmo/api/auth/proto/tokens.pb.h"
#include "velmo/api/download/proto/artifact.pb.h"
#include "velmo/api/medium/proto/medium.pb.h"
#include "velmo/api/proto/response.pb.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>

namespace api = zel::cloud::api;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// What the generated code should have registered for one .proto file.
struct SchemaFile {
    // The exact name used for the lookup. It is the path given to the protobuf compiler, so
    // generating from another root directory changes it.
    const char* path;
    const char* package;
    FileDescriptor::Syntax syntax;
};

constexpr auto proto2 = FileDescriptor::SYNTAX_PROTO2;
constexpr auto proto3 = FileDescriptor::SYNTAX_PROTO3;

// Several files may share a package, as the two changelog files do, so the path is what identifies
// an entry.
const SchemaFile schemaFiles[] = {
    {"velmo/api/proto/response.proto", "zel.cloud.api.base", proto2},
    {"velmo/api/proto/pagination.proto", "zel.cloud.api.base", proto2},
    {"velmo/api/auth/proto/tokens.proto", "zel.cloud.api.auth", proto2},
    {"velmo/api/auth/proto/url_token.proto", "zel.cloud.api.auth.url_token", proto2},
    {"velmo/api/auth/proto/url_refresh_token.proto", "zel.cloud.api.auth.url_refresh_token", proto2},
    {"velmo/api/users/proto/url_root.proto", "zel.cloud.api.users.url_root", proto2},
    {"velmo/api/product/proto/product.proto", "zel.cloud.api.product", proto2},
    {"velmo/api/product/proto/product_list.proto", "zel.cloud.api.product", proto2},
    {"velmo/api/product/proto/resource.proto", "zel.cloud.api.resource", proto2},
    {"velmo/api/product/proto/resource_all_list.proto", "zel.cloud.api.product.resource_all_list", proto2},
    {"velmo/api/product/proto/resource_list.proto", "zel.cloud.api.product.resource_list", proto2},
    {"velmo/api/download/proto/full_product.proto", "zel.cloud.api.download.full_product", proto2},
    {"velmo/api/download/proto/update.proto", "zel.cloud.api.download.update", proto2},
    {"velmo/api/download/proto/player.proto", "zel.cloud.api.download.player", proto2},
    {"velmo/api/download/proto/artifact.proto", "zel.cloud.api.download", proto2},
    {"velmo/api/medium/proto/medium.proto", "zel.cloud.api.medium", proto2},
    {"velmo/api/changelogs/proto/changelog.proto", "zel.cloud.api.changelog", proto3},
    {"velmo/api/changelogs/proto/changelog_list.proto", "zel.cloud.api.changelog", proto3},
    {"velmo/api/toggles/proto/get_toggles.proto", "zel.cloud.api.toggles", proto2},
    {"velmo/api/sync/proto/sync.proto", "zel.cloud.api.sync", proto2},
    {"velmo/api/sync/proto/get_metadata.proto", "zel.cloud.api.sync.get_sync_meta", proto2},
    {"velmo/api/sync/proto/get_object.proto", "zel.cloud.api.sync.get_sync", proto2},
    {"velmo/api/sync/proto/put_object.proto", "zel.cloud.api.sync.put_sync", proto2},
    {"velmo/api/sync/proto/delete_object.proto", "zel.cloud.api.sync", proto2},
};

// Every file registers at start-up under its repository path, even one that this test never
// touches otherwise.
TEST(SchemaFiles, AreRegisteredUnderTheirPathWithPackageAndSyntax)
{
    for (const SchemaFile& f : schemaFiles) {
        // Adds the path to each failure inside the loop, which otherwise would not say which entry
        // it belongs to.
        SCOPED_TRACE(f.path);
        const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(f.path);
        // A missing file ends the whole test, not just this round, so the entries after it are not
        // checked in that run.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->package(), f.package);
        EXPECT_EQ(file->syntax(), f.syntax);
        // The schemas are expected to hold messages and enums, with no services or file-level
        // extensions.
        EXPECT_EQ(file->service_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
    }
}

// A field and the default its schema has to spell out.
struct DeclaredDefault {
    // Full name with the package; nested types follow their outer message after a dot, as in
    // Artifact.File.
    const char* message;
    const char* field;
    // Written the way defaultText prints it: the bare name for an enum value, decimal digits for a
    // number.
    const char* value;
};

const DeclaredDefault declaredDefaults[] = {
    {"zel.cloud.api.base.Error", "target", "DEV"},
    {"zel.cloud.api.base.ResponseHead", "status", "OK"},
    {"zel.cloud.api.auth.Token", "valid_until", "-1"},
    {"zel.cloud.api.users.url_root.ClientToServer", "first_name", ""},
    {"zel.cloud.api.users.url_root.ClientToServer", "last_name", ""},
    {"zel.cloud.api.download.Artifact.File", "target_dir", "download_dir"},
    {"zel.cloud.api.download.Artifact.Requirement", "modifier", "unknown_modifier"},
    {"zel.cloud.api.medium.Medium.LocalArtifact", "type", "new_product_type"},
};

// Brings defaults of different types to one text form, so a single table can hold them all. An
// int64 default of -1 becomes "-1".
std::string defaultText(const FieldDescriptor& field)
{
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_ENUM: return field.default_value_enum()->name();
    case FieldDescriptor::CPPTYPE_INT64: return std::to_string(field.default_value_int64());
    case FieldDescriptor::CPPTYPE_STRING: return field.default_value_string();
    // Each accessor is valid for its own type alone. Another type yields a text that matches no
    // table entry, so the test fails until a case is added for it.
    default: return "<unexpected type>";
    }
}

TEST(SchemaFiles, DeclareTheirDefaultsExplicitly)
{
    for (const DeclaredDefault& d : declaredDefaults) {
        SCOPED_TRACE(std::string(d.message) + "." + d.field);
        const auto* message = DescriptorPool::generated_pool()->FindMessageTypeByName(d.message);
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* field = message->FindFieldByName(d.field);
        ASSERT_NE(field, nullptr);
        // Needed beside the value check: a string without a declared default also reads as empty,
        // so for first_name the value alone would not show that the declaration is gone.
        EXPECT_TRUE(field->has_default_value());
        EXPECT_EQ(defaultText(*field), d.value);
    }
}

// A reserved number cannot be given to a new field, which would read bytes from older senders with
// the wrong meaning.
TEST(SchemaFiles, KeepRetiredNumbersReserved)
{
    const auto* pool = DescriptorPool::generated_pool();
    const auto* product = pool->FindMessageTypeByName("zel.cloud.api.product.Product");
    ASSERT_NE(product, nullptr);
    // Numbers 2 and 3 are the ones sent in the ProductCarryingRetiredFields case, where the parser
    // accepts them as unknown fields.
    EXPECT_TRUE(product->IsReservedNumber(2));
    EXPECT_TRUE(product->IsReservedNumber(3));
    // This is the gap between type (17) and files (19) in the golden artifact bytes.
    EXPECT_TRUE(api::download::Artifact::descriptor()->IsReservedNumber(18));
    EXPECT_TRUE(api::download::Artifact::Requirement::descriptor()->IsReservedNumber(5));
}

// Reading a default must not make the field present, and Clear must go back to the declared
// default rather than to zero.
TEST(Defaults, AreReadWhileTheFieldStaysAbsent)
{
    api::auth::Token token;
    EXPECT_EQ(token.valid_until(), -1);
    // Any value other than the default would do; without it, Clear would have nothing to undo.
    token.set_valid_until(3600);
    token.Clear();
    EXPECT_EQ(token.valid_until(), -1);
    EXPECT_FALSE(token.has_valid_until());

    api::medium::Medium::LocalArtifact entry;
    EXPECT_EQ(entry.type(), api::download::Artifact::new_product_type);
    EXPECT_FALSE(entry.has_type());
    // Again a value that differs from the default, so the check after Clear proves a reset.
    entry.set_type(api::download::Artifact::unknown_type);
    entry.Clear();
    EXPECT_EQ(entry.type(), api::download::Artifact::new_product_type);

    // The reply readers read through absent sub-messages without testing presence.
    api::base::ResponseHead head;
    EXPECT_EQ(head.status(), api::base::ResponseHead::OK);
    EXPECT_FALSE(head.has_error_message());
    // The const accessors return a default instance for an absent message, so the chain needs no
    // null check and leaves the head unchanged. The mutable accessors would create the messages
    // instead.
    EXPECT_EQ(head.error_message().error().id(), "");
    EXPECT_EQ(head.error_message().error().target(), api::base::Error::DEV);
    EXPECT_EQ(head.error_message().field_errors_size(), 0);
}

} // namespace
