// Replies of the toolkit daemon over hostile frames: a frame decodes or fails with the messenger's
// exception, and the reply checks (and the search result's conversion) fail only with
// ploom::Exception, whatever case the caller expected.
#include "FuzzSupport.h"

#include <ploom/Conversions.h>
#include <ploom/Exception.h>
#include <ploom/ResponseParser.h>
#include <ploom/messenger/PLOOMMessengerException.h>
#include <ploom/messenger/ZMQMessenger.h>

#include <zmq.hpp>

#include <exception>

using ploom::PloomMessage;

namespace {

const PloomMessage::MessageTypeCase kExpected[] = {
    PloomMessage::kSuccessResponse,
    PloomMessage::kPingResponse,
    PloomMessage::kStatusResponse,
    PloomMessage::kGetLoginUiCommandResponse,
    PloomMessage::kSoundSearchResponse,
    PloomMessage::kGetDownloadPathResponse,
    PloomMessage::kSoundDownloadUrlResponse,
    PloomMessage::kSyncEventsResponse,
    PloomMessage::kSyncApplicationResponse,
    PloomMessage::kDownloadProductInfoXmlResponse,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zmq::message_t frame(data, size);
    PloomMessage reply;
    try {
        reply = ploom::messenger::ZMQMessenger::deserialize(frame);
    } catch (const ploom::messenger::CommunicationException&) {
        return 0;
    } catch (...) {
        fuzz::fail("decoding a frame threw another exception than the messenger's");
    }

    for (const auto expected : kExpected) {
        try {
            ploom::response_parser::checkReply(reply, expected);
            fuzz::check(reply.message_type_case() == expected, "a reply of another case passed the check");
            if (expected == PloomMessage::kSoundSearchResponse)
                ploom::fromProto(reply.sound_search_response());
        } catch (const ploom::Exception& e) {
            fuzz::check(reply.message_type_case() != expected || reply.header().version().major() != 0,
                "an expected reply was refused", e.what());
        } catch (const std::exception& e) {
            fuzz::fail("an undocumented exception escaped the reply checks", e.what());
        } catch (...) {
            fuzz::fail("a foreign exception escaped the reply checks");
        }
    }
    return 0;
}
