#pragma once

#include <engine/NotificationData.h>
#include <engine/SupportsLogging.h>

#include <atomic>
#include <cstdint>

namespace ZEL::PX3 {

class EngineBase;

// The older operation family (the product scans): runs on a thread of its own and reports to its
// engine, which forwards to the client that started it. Ids count from 10000.
class Operation : public SupportsLogging {
public:
    enum State : std::int32_t {
        Created = 0,
        Running = 1,
        AbortRequested = 2,
        Finished = 3
    };

    Operation(EngineBase& engine, std::int32_t kind);
    ~Operation() override = default;

    std::uint32_t id() const { return m_id; }
    std::int32_t kind() const { return m_kind; }
    State state() const { return m_state.load(); }
    void setState(State state) { m_state = state; }
    // Finished and its finishing work done (flags set, locks given back): what a waiting caller waits for.
    bool settled() const { return m_settled.load(); }
    std::int32_t result() const { return m_result; }
    const ZEL::PA::OperationData& resultData() const { return m_data; }

    // A running operation is asked to stop; others do not change.
    virtual void abort();
    // Starts the work; an engine error code.
    virtual ZEL::PA::eError startImpl() = 0;

    // Ends the operation once: logs, keeps the result, reports message 3, then state 3.
    void finish(std::int32_t result, const ZEL::PA::OperationData& data);

protected:
    EngineBase& engine() { return m_engine; }

private:
    static std::atomic<std::uint32_t> s_nextId;

    const std::uint32_t m_id;
    std::atomic<State> m_state{Created};
    std::atomic<bool> m_settled{false};
    std::int32_t m_result = 0;
    ZEL::PA::OperationData m_data;
    EngineBase& m_engine;
    const std::int32_t m_kind;
};

} // namespace ZEL::PX3
