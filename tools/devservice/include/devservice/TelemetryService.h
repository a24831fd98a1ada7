#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::devservice {

/// The telemetry service for tests and demos, on 127.0.0.1 with a port of its own: it serves the
/// remote tracking configuration ("GET /tracking.cfg") and takes uploads (a POST to any other
/// path), recording each raw body with its decoded events. Each upload is answered as planned:
/// 200, 503, after a stall (it answers 200 only once `stallTime` has passed or the service
/// stops) or by closing the connection without an answer.
class TelemetryService {
public:
    enum class Answer {
        Ok,
        Unavailable,
        Stall,
        Close
    };

    struct Upload {
        std::string path;
        std::string contentType;
        std::string body;
        /// The JSON behind "ip=1&data=" + Base64; null when the body is not of that form.
        nlohmann::json decoded;
        Answer answer = Answer::Ok;
    };

    TelemetryService();
    ~TelemetryService();
    TelemetryService(const TelemetryService&) = delete;
    TelemetryService& operator=(const TelemetryService&) = delete;

    /// Binds a free port on 127.0.0.1; throws std::runtime_error when it cannot.
    void start();
    void stop();
    int port() const { return m_port; }
    /// http://127.0.0.1:port/track
    std::string uploadUrl() const;
    /// http://127.0.0.1:port/tracking.cfg
    std::string configurationUrl() const;

    /// The configuration file's body and status; 404 until one is set.
    void setConfiguration(const std::string& body, int status = 200);
    /// While held, configuration requests wait (until released or the service stops).
    void holdConfiguration(bool hold);
    int configurationRequests() const;

    /// Answers for the next uploads, in order; afterwards every upload gets the default answer.
    void planAnswers(const std::vector<Answer>& answers);
    void setDefaultAnswer(Answer answer);
    void setStallTime(std::chrono::milliseconds stall);
    /// While held, each upload is recorded on arrival and answered only once released: an upload
    /// waits until `releaseUploads` has let through as many as came before it, and itself.
    void holdUploads(bool hold);
    void releaseUploads(std::size_t count);

    std::vector<Upload> uploads() const;
    /// Forgets the uploads recorded so far (for long runs such as benchmarks).
    void clearUploads();
    /// Waits until at least `count` uploads arrived; false when the time ran out first.
    bool waitForUploads(std::size_t count, std::chrono::milliseconds limit) const;

private:
    struct Request;
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, std::string& buffer, Request& request);
    void answerUpload(int fd, const Request& request, bool& keepOpen);
    static void sendResponse(int fd, int status, const std::string& body, const std::string& contentType);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_listenFd = -1;
    int m_port = 0;
    bool m_stopping = false;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connections;
    std::vector<int> m_openFds;
    std::string m_configuration;
    int m_configurationStatus = 404;
    int m_configurationRequests = 0;
    std::deque<Answer> m_plan;
    Answer m_defaultAnswer = Answer::Ok;
    std::chrono::milliseconds m_stallTime{60000};
    std::vector<Upload> m_uploads;
    bool m_holdConfiguration = false;
    bool m_holdUploads = false;
    std::size_t m_released = 0;
};

} // namespace zel::devservice
