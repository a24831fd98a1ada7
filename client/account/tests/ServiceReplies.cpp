/*
 * Builds the replies that tests hand to the development service as canned answers. The builders
 * that carry a message fill a protobuf object, give it a response head through fillHead and turn
 * it into body bytes with replyOf, while statusReply sets a bare status and skips both steps.
 * Nothing is kept between calls, so replies can be built in any order.
 */
#include "ServiceReplies.h"

#include "velmo/api/changelogs/proto/changelog_list.pb.h"
#include "velmo/api/download/proto/full_product.pb.h"
#include "velmo/api/proto/response.pb.h"

namespace facadetest {

namespace base = zel::cloud::api::base;

namespace {

// The message must be complete before it comes here: the body is sized from ByteSizeLong first,
// and SerializeToArray then fills exactly that many bytes.
zel::devservice::Reply replyOf(int status, const google::protobuf::Message& message)
{
    zel::devservice::Reply reply;
    reply.status = status;
    reply.body.resize(message.ByteSizeLong());
    message.SerializeToArray(reply.body.data(), static_cast<int>(reply.body.size()));
    return reply;
}

// The id and the timestamp are constants, so equal arguments give equal heads.
void fillHead(base::ResponseHead* head, base::ResponseHead::Status status)
{
    head->set_id("test");
    head->set_timestamp(1.0);
    head->set_status(status);
}

} // namespace

zel::devservice::Reply errorReply(int status, const std::string& id, const std::string& message, bool forUser,
    const std::vector<std::pair<std::string, std::string>>& fieldErrors)
{
    base::ErrorResponse response;
    fillHead(response.mutable_response_head(), base::ResponseHead::ERROR);
    base::Error* error = response.mutable_response_head()->mutable_error_message()->mutable_error();
    error->set_id(id);
    error->set_message(message);
    error->set_target(forUser ? base::Error::USER : base::Error::DEV);
    // Each pair appends its own entry, so a field named twice keeps both texts in order. These
    // entries have the USER target even when forUser is false and the main error is for DEV.
    for (const auto& [field, text] : fieldErrors) {
        auto* entry = response.mutable_response_head()->mutable_error_message()->add_field_errors();
        entry->set_field(field);
        entry->mutable_error()->set_id("field-error");
        entry->mutable_error()->set_message(text);
        entry->mutable_error()->set_target(base::Error::USER);
    }
    return replyOf(status, response);
}

zel::devservice::Reply changelogReply(const std::string& upid, const std::string& html)
{
    zel::cloud::api::changelog::ServerToClient reply;
    fillHead(reply.mutable_response_head(), base::ResponseHead::OK);
    reply.mutable_response_body()->mutable_changelog()->set_upid(upid);
    reply.mutable_response_body()->mutable_changelog()->set_html(html);
    return replyOf(200, reply);
}

zel::devservice::Reply statusReply(int status)
{
    zel::devservice::Reply reply;
    reply.status = status;
    return reply;
}

zel::devservice::Reply downloadsReply(const std::vector<zel::cloud::api::download::Artifact>& artifacts)
{
    zel::cloud::api::download::full_product::ServerToClient reply;
    fillHead(reply.mutable_response_head(), base::ResponseHead::OK);
    auto* body = reply.mutable_response_body();
    for (const auto& artifact : artifacts)
        *body->add_artifacts() = artifact;
    return replyOf(200, reply);
}

} // namespace facadetest
