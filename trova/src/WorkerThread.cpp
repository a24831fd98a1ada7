#include "WorkerThread.h"

#include "EventQueue.h"
#include "Sender.h"
#include "Registry.h"
#include "StartUp.h"
#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <gp/Text.h>

namespace zel::trova {

namespace {

constexpr std::size_t kBatchSize = 50;
// Notifiers never take the worker's mutex (a pass holds it for up to the upload's wait), so a
// wake-up can fall between the worker's look at the flag and its wait; it waits in slices.
constexpr std::chrono::milliseconds kWakeSlice{100};

std::string uploadBody(const std::string& json)
{
    std::string body = "ip=1&data=";
    body += base64Encode(json.data(), json.size());
    return body;
}

std::string serialised(const nlohmann::json& json)
{
    // Texts from the engine may hold invalid UTF-8; they go out with U+FFFD instead of throwing here.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

WorkerThread& WorkerThread::instance()
{
    static WorkerThread* worker = new WorkerThread; // lives until the process ends
    return *worker;
}

void WorkerThread::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void WorkerThread::stop(Clock::time_point deadline)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_running = false;
        m_deadline = deadline;
    }
    notify();
    m_thread.join();
}

void WorkerThread::notify()
{
    // Several events before the worker looks need one wake-up only.
    if (!m_woken.exchange(true))
        m_wake.notify_all();
}

void WorkerThread::setSendingEnabled(bool enabled)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sendingEnabled = enabled;
    }
    if (Sender::instance().setEnabled(enabled) && enabled)
        notify();
}

void WorkerThread::waitForWake(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> until)
{
    while (m_running && !m_woken.exchange(false)) {
        Clock::time_point slice = Clock::now() + kWakeSlice;
        if (until) {
            if (Clock::now() >= *until)
                return;
            slice = std::min(slice, *until);
        }
        m_wake.wait_until(lock, slice);
    }
}

void WorkerThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        if (m_pause.count() > 0) {
            m_woken = false; // only what happens during the pause ends it
            waitForWake(lock, Clock::now() + m_pause);
            m_pause = std::chrono::milliseconds(0);
        } else if (EventQueue::instance().size() > 0 && m_sendingEnabled) {
            // Read afresh for every pass: a downloaded configuration takes effect with the next one.
            m_configuration = currentConfiguration();
            sendingPass(lock);
        } else {
            waitForWake(lock, std::nullopt);
        }
    }
    while (Clock::now() < m_deadline && EventQueue::instance().size() > 0 && m_sendingEnabled) {
        m_configuration = currentConfiguration();
        sendingPass(lock);
    }
}

void WorkerThread::sendingPass(std::unique_lock<std::mutex>& lock)
{
    const std::chrono::milliseconds pause = startOptions().failurePause;
    if (!m_aliasSent) {
        nlohmann::json alias = {{"event", "$create_alias"},
            {"properties", {{"distinct_id", "ALIAS" + registry::newUuid()}, {"alias", userId().second}, {"token", m_configuration.projectToken}}}};
        if (!upload(serialised(alias), lock)) {
            m_pause = pause;
            m_wake.notify_all();
            return;
        }
        m_aliasSent = true;
    }
    std::vector<nlohmann::json> batch = EventQueue::instance().take(kBatchSize);
    if (!batch.empty()) {
        nlohmann::json array = nlohmann::json::array();
        array.get_ref<nlohmann::json::array_t&>().reserve(batch.size());
        for (nlohmann::json& event : batch) {
            event["properties"]["token"] = m_configuration.projectToken;
            array.push_back(std::move(event));
        }
        if (!upload(serialised(array), lock)) {
            m_pause = pause;
            for (nlohmann::json& event : array.get_ref<nlohmann::json::array_t&>())
                event["properties"].erase("token");
            EventQueue::instance().putBack(std::move(array.get_ref<nlohmann::json::array_t&>()));
        }
    }
    m_wake.notify_all();
}

bool WorkerThread::upload(const std::string& json, std::unique_lock<std::mutex>&)
{
    auto result = std::make_shared<AsyncHttpResult>();
    Sender::instance().post(m_configuration.url, uploadBody(json), result);
    return result->waitFor(startOptions().uploadWait);
}

} // namespace zel::trova
