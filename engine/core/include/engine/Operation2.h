#pragma once

#include "engine/TaskScheduler.h"

#include <engine/NotificationData.h>
#include <engine/SupportsLogging.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace ZEL::PX3 {

// The newer operation family (metalink downloads, resource scans): a task whose work, messages and
// listener changes all run on its own strand, one at a time and in posting order.
// Messages: 0 state changed (value: the state), 1 progress, 2 completed, 3 aborted, 4 failed (value:
// the result code; data: MsgErrorData).
class Operation2 : public Task, public SupportsLogging, public std::enable_shared_from_this<Operation2> {
public:
    enum State : std::int32_t {
        Idle = 0,
        Scheduled = 1,
        Starting = 2,
        Running = 3,
        Finalizing = 4,
        Paused = 5,
        Failed = 6
    };
    using Listener = std::function<void(std::int32_t message, std::int32_t value, const std::shared_ptr<ZEL::PA::MessageData>& data)>;

    // Attaches to the task scheduler; when it cannot, the operation is failed (result 1).
    explicit Operation2(std::int32_t kind);
    // Detaches. Posted work holds the operation alive, so none is pending by now; a subclass stops
    // what it started itself, synchronously (the strand can no longer reach it).
    ~Operation2() override;

    std::int32_t kind() const { return m_kind; }
    State state() const { return m_state.load(); }
    std::int32_t result() const { return m_result.load(); }

    // Sets a state (announced with message 0 for 2 to 5 and back to 0; a state already set is
    // neither set nor announced); 1 silently; 6 only through fail.
    void setState(State state);
    void postMessage(std::int32_t message, std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data);
    // Message 2 (3 when aborted), then idle unless idle or failed already.
    void finish(std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data, bool aborted);
    // State 6 for good; message 4 with the code and the stack when notify. Answers the code.
    std::int32_t fail(std::int32_t code, std::shared_ptr<ZEL::PA::ErrorStack> stack, bool notify);
    void onPaused();
    // 3 when idle or failed; else the abort request is posted once; waiting polls every 10 ms.
    std::int32_t abort(bool wait);
    // Aborts with waiting, then detaches.
    void stop();

    // Only while attached; the change runs on the strand.
    void addListener(const void* key, Listener listener);
    void removeListener(const void* key);

    // Runs the start step on the strand: state 2, then onStartImpl while attached.
    void postStart();

    virtual bool isSameAs(const Operation2& other) const = 0;
    virtual void onStartImpl() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void onAbort() = 0;

protected:
    // Runs `work` on the strand with the operation kept alive; nothing when detached.
    void post(std::function<void()> work);

private:
    const std::int32_t m_kind;
    std::atomic<State> m_state{Idle};
    std::atomic<std::int32_t> m_result{0};
    std::atomic<bool> m_abortRequested{false};
    std::map<const void*, Listener> m_listeners; // on the strand only
};

} // namespace ZEL::PX3
