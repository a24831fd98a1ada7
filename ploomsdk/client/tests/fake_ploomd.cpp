// A stand-in for the maker's toolkit daemon: a ROUTER on a loopback endpoint that answers each
// request as a small JSON script says.
//
//   fake_ploomd ENDPOINT SCRIPT    the endpoint (port "*" picks a free one) and the script file
//   fake_ploomd                    both from the file beside the program: its own path + ".json",
//                                  whose member "endpoint" names the endpoint (as the launcher
//                                  starts the daemon: without arguments)
//
// Script members (all optional):
//   "ready_file":   written (atomically) with the bound endpoint once the socket listens
//   "log_file":     one line per request received: {"case": N, "message": the envelope as JSON}
//   "pid_file":     written with the process id at start
//   "idle_exit_ms": ends after this long without a request (default 10000)
//   "replies":      { "<request case>" or "*": [reply, ...] }; the replies of a case are used in
//                   turn, the last one for every later request. Without an entry the expected
//                   reply case is sent, empty.
// A reply:
//   "case": the reply's case (default: the case the request expects)
//   "fields": the case's message as protobuf JSON
//   "error_type", "error_message": an ErrorResponse (case 2) with any type number
//   "major", "minor", "micro": the header's version (default 0.0.17)
//   "delay_ms": answer after this long; other requests are served meanwhile
//   "no_answer": true: never answer
//   "raw_hex": the body's bytes instead of a serialised envelope
//   "raw_size": a body of this many zero bytes instead
//   "no_delimiter": true: the empty frame before the body is left out
//   "no_body": true: the body frame is left out
//   "extra_frames": ["hex", ...] frames after the body
#include "definition/PLOOMMessage.pb.h"

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>
#include <zmq.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zel::ploom::daemon::proto::PloomMessage;
using Clock = std::chrono::steady_clock;

int expectedReplyCase(int requestCase)
{
    static const std::map<int, int> table = {{5, 3}, {6, 3}, {7, 3}, {8, 10}, {9, 10}, {11, 12}, {13, 14},
        {15, 16}, {17, 18}, {20, 19}, {21, 22}, {23, 24}};
    const auto found = table.find(requestCase);
    return found == table.end() ? 2 : found->second;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void writeAtomically(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    std::ofstream(temporary) << content;
    std::rename(temporary.c_str(), path.c_str());
}

std::string ownPath()
{
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

std::string replyBody(const nlohmann::json& spec, const PloomMessage& request)
{
    if (spec.contains("raw_hex"))
        return fromHex(spec["raw_hex"].get<std::string>());
    if (spec.contains("raw_size"))
        return std::string(spec["raw_size"].get<std::size_t>(), '\0');
    PloomMessage reply;
    auto* version = reply.mutable_header()->mutable_version();
    version->set_major(spec.value("major", 0u));
    version->set_minor(spec.value("minor", 0u));
    version->set_micro(spec.value("micro", 17u));
    reply.mutable_header()->set_task_id(request.header().task_id());
    if (spec.contains("error_type") || spec.contains("error_message")) {
        auto* error = reply.mutable_error_response();
        error->set_type(static_cast<zel::ploom::daemon::proto::ErrorResponse::Type>(spec.value("error_type", 0)));
        error->set_message(spec.value("error_message", std::string()));
    } else {
        const int replyCase = spec.value("case", expectedReplyCase(static_cast<int>(request.message_type_case())));
        if (replyCase != 0) {
            const auto* field = PloomMessage::descriptor()->FindFieldByNumber(replyCase);
            if (field && field->message_type()) {
                auto* member = reply.GetReflection()->MutableMessage(&reply, field);
                if (spec.contains("fields")) {
                    const auto status = google::protobuf::util::JsonStringToMessage(spec["fields"].dump(), member);
                    if (!status.ok())
                        std::cerr << "fake_ploomd: bad fields: " << status.ToString() << "\n";
                }
            }
        }
    }
    return reply.SerializeAsString();
}

struct Pending {
    Clock::time_point due;
    std::vector<std::string> frames;
};

} // namespace

int main(int argc, char** argv)
{
    std::string endpoint;
    nlohmann::json script;
    try {
        if (argc >= 3) {
            endpoint = argv[1];
            std::ifstream(argv[2]) >> script;
        } else {
            std::ifstream(ownPath() + ".json") >> script;
            endpoint = script.value("endpoint", std::string());
        }
    } catch (const std::exception& error) {
        std::cerr << "fake_ploomd: cannot read the script: " << error.what() << "\n";
        return 2;
    }
    if (script.contains("pid_file"))
        writeAtomically(script["pid_file"].get<std::string>(), std::to_string(::getpid()));

    zmq::context_t context;
    zmq::socket_t socket(context, ZMQ_ROUTER);
    socket.set(zmq::sockopt::linger, 0);
    try {
        socket.bind(endpoint);
    } catch (const zmq::error_t& error) {
        std::cerr << "fake_ploomd: cannot bind " << endpoint << ": " << error.what() << "\n";
        return 2;
    }
    if (script.contains("ready_file"))
        writeAtomically(script["ready_file"].get<std::string>(), socket.get(zmq::sockopt::last_endpoint));

    const std::string logFile = script.value("log_file", std::string());
    const auto idle = std::chrono::milliseconds(script.value("idle_exit_ms", 10000));
    const nlohmann::json replies = script.value("replies", nlohmann::json::object());
    std::map<std::string, std::size_t> used;
    std::vector<Pending> pending;
    auto lastRequest = Clock::now();

    for (;;) {
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due <= now) {
                for (std::size_t i = 0; i < it->frames.size(); ++i) {
                    socket.send(zmq::buffer(it->frames[i]),
                        i + 1 < it->frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
                }
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (pending.empty() && now - lastRequest > idle)
            return 0;
        auto wait = lastRequest + idle - now;
        for (const Pending& p : pending)
            wait = std::min(wait, p.due - now);
        const long waitMs = std::max(0L, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1);

        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        if (zmq::poll(&item, 1, std::chrono::milliseconds(waitMs)) <= 0)
            continue;

        std::vector<zmq::message_t> frames;
        do {
            zmq::message_t frame;
            if (!socket.recv(frame, zmq::recv_flags::dontwait))
                break;
            frames.push_back(std::move(frame));
        } while (frames.back().more());
        lastRequest = Clock::now();

        // Routing frames, the delimiter, the body.
        std::vector<std::string> routing;
        std::size_t i = 0;
        for (; i < frames.size() && frames[i].size() != 0; ++i)
            routing.push_back(frames[i].to_string());
        PloomMessage request;
        if (i + 1 < frames.size())
            request.ParseFromArray(frames[i + 1].data(), static_cast<int>(frames[i + 1].size()));
        if (!logFile.empty()) {
            std::string json;
            (void)google::protobuf::util::MessageToJsonString(request, &json);
            std::ofstream(logFile, std::ios::app)
                << "{\"case\":" << static_cast<int>(request.message_type_case()) << ",\"message\":" << json << "}\n";
        }

        const std::string key = std::to_string(static_cast<int>(request.message_type_case()));
        const std::string entry = replies.contains(key) ? key : "*";
        nlohmann::json spec = nlohmann::json::object();
        if (replies.contains(entry) && replies[entry].is_array() && !replies[entry].empty()) {
            const std::size_t n = used[entry]++;
            spec = replies[entry][std::min(n, replies[entry].size() - 1)];
        }
        if (spec.value("no_answer", false))
            continue;

        Pending reply{Clock::now() + std::chrono::milliseconds(spec.value("delay_ms", 0)), routing};
        if (!spec.value("no_delimiter", false))
            reply.frames.emplace_back();
        if (!spec.value("no_body", false))
            reply.frames.push_back(replyBody(spec, request));
        for (const auto& extra : spec.value("extra_frames", nlohmann::json::array()))
            reply.frames.push_back(fromHex(extra.get<std::string>()));
        pending.push_back(std::move(reply));
    }
}
