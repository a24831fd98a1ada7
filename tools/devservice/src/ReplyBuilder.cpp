#include "ReplyBuilder.h"

#include <google/protobuf/util/json_util.h>

#include <atomic>
#include <chrono>

namespace zel::devservice::replies {

namespace base = zel::cloud::api::base;

void fillHead(base::ResponseHead* head)
{
    static std::atomic<unsigned long> counter{0};
    head->set_id("dev-" + std::to_string(++counter));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    head->set_timestamp(std::chrono::duration<double>(now).count());
    head->set_status(base::ResponseHead::OK);
}

Reply message(const google::protobuf::Message& message)
{
    Reply reply;
    reply.body.resize(message.ByteSizeLong());
    message.SerializeToArray(reply.body.data(), static_cast<int>(reply.body.size()));
    return reply;
}

Reply json(const google::protobuf::Message& message)
{
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    std::string text;
    (void)google::protobuf::util::MessageToJsonString(message, &text, options);
    Reply reply;
    reply.body.assign(text.begin(), text.end());
    reply.contentType = "application/json";
    return reply;
}

Reply error(int status, const std::string& id, const std::string& text, bool forUser,
            const std::vector<std::pair<std::string, std::string>>& fieldErrors, bool asJson)
{
    base::ErrorResponse response;
    base::ResponseHead* head = response.mutable_response_head();
    fillHead(head);
    head->set_status(base::ResponseHead::ERROR);
    base::Error* error = head->mutable_error_message()->mutable_error();
    error->set_id(id);
    error->set_message(text);
    error->set_target(forUser ? base::Error::USER : base::Error::DEV);
    for (const auto& [field, fieldId] : fieldErrors) {
        base::FieldError* entry = head->mutable_error_message()->add_field_errors();
        entry->set_field(field);
        entry->mutable_error()->set_id(fieldId);
        entry->mutable_error()->set_target(base::Error::USER);
        entry->mutable_error()->set_message("invalid " + field);
    }

    Reply reply = asJson ? json(response) : message(response);
    reply.status = status;
    return reply;
}

} // namespace zel::devservice::replies
