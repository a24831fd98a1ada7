/*
 * Pins the wire format that client and daemon share. Messages are serialized and compared with
 * fixed bytes, sent through serialize() and deserialize() and back, or parsed from hand-written
 * bytes to see what a reader accepts. A failure in the fixed bytes means that a field number or
 * type has changed, which would break peers built with the former schema. In the bytes a tag is
 * the field number times 8 plus the wire type: 0 for a varint, 2 for a length and its content.
 */
#include "ploom/PloomMessage.h"
#include "ploom/messenger/PLOOMMessengerException.h"
#include "ploom/messenger/ZMQMessenger.h"

#include <gtest/gtest.h>

#include <string>

using ploom::PloomMessage;
using ploom::messenger::CommunicationException;
using ploom::messenger::ZMQMessenger;

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: with a signed char, 0xff would be -1 and the shift would give a
    // negative index.
    for (const unsigned char byte : bytes) {
        if (!out.empty())
            out += ' ';
        // The high half comes first: 0xac gives 10 and 12, so "ac".
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Takes a list and not a string literal, because a literal converted to a string would end at its
// first zero byte.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// Sets the task id by hand and doesn't draw it from the process-wide counter, so the bytes are the
// same on every run.
PloomMessage envelope(std::uint64_t taskId)
{
    PloomMessage message;
    message.mutable_header()->mutable_version()->set_micro(17);
    message.mutable_header()->set_task_id(taskId);
    return message;
}

PloomMessage parse(const std::string& wire)
{
    zmq::message_t frame(wire.data(), wire.size());
    return ZMQMessenger::deserialize(frame);
}

} // namespace

TEST(PloomSchema, GoldenBytes)
{
    struct Case {
        const char* name;
        PloomMessage message;
        const char* wire;
    };
    std::vector<Case> cases;
    {
        PloomMessage m = envelope(1);
        m.mutable_daemon_ping_request();
        // 0a 06 opens the six-byte header, 0a 02 the version in it, 18 11 is micro 17, 10 01 is
        // task id 1, and 3a 00 is field 7, the ping, with no content.
        cases.push_back({"ping, task 1", m, "0a 06 0a 02 18 11 10 01 3a 00"});
    }
    {
        PloomMessage m = envelope(65535);
        m.mutable_daemon_ping_request();
        // A varint holds seven bits per byte, lowest first: 127 + 127 * 128 + 3 * 16384 = 65535.
        // The id takes three bytes, so the header grows from 6 to 8.
        cases.push_back({"ping, task 65535", m, "0a 08 0a 02 18 11 10 ff ff 03 3a 00"});
    }
    {
        PloomMessage m = envelope(0);
        m.mutable_daemon_ping_request();
        // A zero id is not written at all, so the header shrinks to the version alone.
        cases.push_back({"ping, task 0", m, "0a 04 0a 02 18 11 3a 00"});
    }
    {
        PloomMessage m;
        m.mutable_status_response()->set_status(false);
        // False is the default and is left out, but the empty case itself is still written, so the
        // reader can tell it from no answer.
        cases.push_back({"status false", m, "52 00"});
    }
    {
        PloomMessage m;
        m.mutable_status_response()->set_status(true);
        cases.push_back({"status true", m, "52 02 08 01"});
    }
    {
        PloomMessage m;
        m.mutable_success_response();
        cases.push_back({"success", m, "1a 00"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zmq::message_t frame = ZMQMessenger::serialize(c.message);
        EXPECT_EQ(hex(frame.to_string()), c.wire);
    }

    zel::ploom::daemon::proto::SoundSearchRequest search;
    search.add_sound_ids(1);
    search.add_sound_ids(300);
    // Field 9 is packed: tag 4a, three bytes of content, then 1 and 300, where ac 02 is 44 + 2 *
    // 128.
    EXPECT_EQ(hex(search.SerializeAsString()), "4a 03 01 ac 02");
    // The unpacked form (field 9 once per value) reads the same.
    zel::ploom::daemon::proto::SoundSearchRequest unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(bytes({0x48, 0x01, 0x48, 0xac, 0x02})));
    EXPECT_EQ(std::vector<std::uint64_t>(unpacked.sound_ids().begin(), unpacked.sound_ids().end()),
        (std::vector<std::uint64_t>{1, 300}));
}

TEST(PloomSchema, FieldlessCasesSurviveTheWire)
{
    const PloomMessage::MessageTypeCase cases[] = {PloomMessage::kClavoraApiPingRequest,
        PloomMessage::kDaemonPingRequest, PloomMessage::kLogoutRequest, PloomMessage::kSuccessResponse,
        PloomMessage::kIsLoggedInRequest, PloomMessage::kGetLoginUiCommandRequest,
        PloomMessage::kGetDownloadPathRequest, PloomMessage::kDownloadProductInfoXmlRequest,
        PloomMessage::kStatusResponse};
    for (const auto which : cases) {
        SCOPED_TRACE(static_cast<int>(which));
        PloomMessage message = envelope(5);
        // The generated case enumerators have the values of their field numbers, so one can be
        // used to look up the field.
        const auto* field = PloomMessage::descriptor()->FindFieldByNumber(static_cast<int>(which));
        ASSERT_NE(field, nullptr);
        // Selects the case through reflection without setting anything in it, which is what a
        // request without fields looks like.
        message.GetReflection()->MutableMessage(&message, field);
        const zmq::message_t frame = ZMQMessenger::serialize(message);
        const PloomMessage back = ZMQMessenger::deserialize(frame);
        EXPECT_EQ(back.message_type_case(), which);
        EXPECT_EQ(back.header().task_id(), 5u);
    }
}

TEST(PloomSchema, WhatAReaderKeepsAndRefuses)
{
    // No header: version 0.0.0 and task id 0.
    const PloomMessage empty = parse("");
    // Reading an absent submessage returns a default instance, so the chain needs no check for
    // null.
    EXPECT_EQ(empty.header().version().micro(), 0u);
    EXPECT_EQ(empty.header().task_id(), 0u);
    EXPECT_EQ(empty.message_type_case(), PloomMessage::MESSAGE_TYPE_NOT_SET);

    // Case 30 is not declared: skipped, no case set.
    EXPECT_EQ(parse(bytes({0xf2, 0x01, 0x00})).message_type_case(), PloomMessage::MESSAGE_TYPE_NOT_SET);

    // An error type the schema does not declare is kept as its number.
    const PloomMessage error = parse(bytes({0x12, 0x02, 0x08, 42}));
    // Stops the test on another case, since error_response() would then give only defaults. 08 42
    // in the bytes is field 1 with the value 42.
    ASSERT_EQ(error.message_type_case(), PloomMessage::kErrorResponse);
    EXPECT_EQ(static_cast<int>(error.error_response().type()), 42);

    // Two different cases: the later one wins.
    EXPECT_EQ(parse(bytes({0x1a, 0x00, 0x52, 0x00})).message_type_case(), PloomMessage::kStatusResponse);

    struct Bad {
        const char* name;
        std::string wire;
    };
    // The first row is well formed in its lengths and fails only because proto3 strings must be
    // UTF-8. The second announces six bytes and has three. In the third each byte has its
    // continuation bit set, so the first tag never ends.
    const Bad bad[] = {
        // sound_search_response { sounds { name: "\xff" } }
        {"invalid UTF-8 in a sound's name", bytes({0x72, 0x05, 0x0a, 0x03, 0x12, 0x01, 0xff})},
        {"truncated", bytes({0x0a, 0x06, 0x0a, 0x02, 0x18})},
        {"random bytes", bytes({0xff, 0xff, 0xff, 0xff})},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            parse(b.wire);
            ADD_FAILURE() << "parsed";
        } catch (const CommunicationException& e) {
            // All causes give the same text; the caller learns only that the message is corrupt.
            EXPECT_STREQ(e.what(), "ZMQMessenger::deserialize(): Incoming message is corrupt.");
        }
    }
}
