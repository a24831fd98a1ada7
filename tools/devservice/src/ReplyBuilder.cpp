/*
 * Turns protocol-buffer messages into reply bodies, either in wire format or as JSON text. The
 * JSON path lets protobuf print the message, parses that text again and walks the tree beside the
 * message's descriptor to turn quoted 64-bit integers into numbers. An error is first assembled as
 * an ErrorResponse and then takes one of the same two paths, after which its status is set. The
 * state kept between calls is the atomic counter behind the head ids.
 */
#include "ReplyBuilder.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>

namespace zel::devservice::replies {

namespace base = zel::cloud::api::base;

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Asks for the C++ type, not the declared one, so that sint64, fixed64 and sfixed64 fields are
// covered by the same two cases.
bool is64Bit(const FieldDescriptor& field)
{
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT64: return true;
    default: return false;
    }
}

// Converts only when the whole text was consumed: "42" becomes 42, while "42x" stops after two of
// three characters and stays a text.
void numberIn(nlohmann::ordered_json& value, const FieldDescriptor& field)
{
    if (!value.is_string())
        return;
    const std::string text = value.get<std::string>();
    try {
        std::size_t used = 0;
        if (field.cpp_type() == FieldDescriptor::CPPTYPE_UINT64) {
            const unsigned long long number = std::stoull(text, &used);
            // stoull accepts a minus sign and wraps, so without the sign test "-1" would become
            // 18446744073709551615.
            if (used == text.size() && text[0] != '-')
                value = std::uint64_t(number);
        } else {
            const long long number = std::stoll(text, &used);
            if (used == text.size())
                value = std::int64_t(number);
        }
    } catch (const std::exception&) {
        // Not a number after all: left as the printer wrote it.
    }
}

// The JSON printer quotes 64-bit integers; the clients of the account service read them as numbers.
void unquote64BitFields(nlohmann::ordered_json& object, const Descriptor& type)
{
    // Some messages do not print as an object, such as a Timestamp, which prints as a text; they
    // have no members to walk.
    if (!object.is_object())
        return;
    for (auto& [name, value] : object.items()) {
        // The lookup works by schema name and so depends on json() having the printer keep those
        // names; a camel-case name such as "userId" would not find user_id.
        const FieldDescriptor* field = type.FindFieldByName(name);
        if (field == nullptr)
            continue;
        auto each = [&](nlohmann::ordered_json& item) {
            if (is64Bit(*field))
                numberIn(item, *field);
            else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
                unquote64BitFields(item, *field->message_type());
        };
        if (field->is_repeated() && value.is_array())
            for (auto& item : value)
                each(item);
        else
            each(value);
    }
}

} // namespace

void fillHead(base::ResponseHead* head)
{
    // Raised before use, so the first id of a process is "dev-1"; being atomic, it gives
    // concurrent calls different ids.
    static std::atomic<unsigned long> counter{0};
    head->set_id("dev-" + std::to_string(++counter));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    head->set_timestamp(std::chrono::duration<double>(now).count());
    head->set_status(base::ResponseHead::OK);
}

Reply message(const google::protobuf::Message& message)
{
    Reply reply;
    // SerializeToArray does not grow its target, so the body needs its full size beforehand.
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
    // With exceptions switched off, a text that does not parse gives a discarded value, and the
    // printer's text is then sent unchanged. The ordered tree keeps the printer's field order.
    nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!tree.is_discarded()) {
        unquote64BitFields(tree, *message.GetDescriptor());
        // Written back without escapes for non-ASCII text: the readers take UTF-8 as it is.
        text = tree.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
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
    // Must follow fillHead, which sets the status to OK.
    head->set_status(base::ResponseHead::ERROR);
    base::Error* error = head->mutable_error_message()->mutable_error();
    error->set_id(id);
    error->set_message(text);
    error->set_target(forUser ? base::Error::USER : base::Error::DEV);
    // Field errors are addressed to the user whatever forUser says; a field "email" gets the
    // message "invalid email".
    for (const auto& [field, fieldId] : fieldErrors) {
        base::FieldError* entry = head->mutable_error_message()->add_field_errors();
        entry->set_field(field);
        entry->mutable_error()->set_id(fieldId);
        entry->mutable_error()->set_target(base::Error::USER);
        entry->mutable_error()->set_message("invalid " + field);
    }

    Reply reply = asJson ? json(response) : message(response);
    // Both builders leave the success status in place, so the error's status goes in last.
    reply.status = status;
    return reply;
}

} // namespace zel::devservice::replies
