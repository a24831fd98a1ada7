/*
 * Tracks an operation from running to finished: abort() only leaves a request in the state for the
 * working code to notice, and finish() stores the outcome and tells the engine.
 */
#include "engine/Operation.h"

#include "engine/Engine.h"

namespace ZEL::PX3 {

std::atomic<std::uint32_t> Operation::s_nextId{10000};

Operation::Operation(EngineBase& engine, std::int32_t kind)
    : m_id(s_nextId.fetch_add(1))
    , m_engine(engine)
    , m_kind(kind) {}

void Operation::abort()
{
    // The exchange succeeds only from Running, so a finished operation keeps its state.
    State running = Running;
    m_state.compare_exchange_strong(running, AbortRequested);
}

void Operation::finish(std::int32_t result, const ZEL::PA::OperationData& data)
{
    if (m_state == Finished)
        return;
    if (result != 0)
        log("Operation " + std::to_string(m_kind) + " failed: " + data.text, 1);
    else
        log("Operation " + std::to_string(m_kind) + " succeeded", 6);
    // Stored before the state changes, so a thread that sees Finished finds both in place.
    m_result = result;
    m_data = data;
    m_state = Finished;
    m_engine.onOperationMessage(this, 3, result, data);
    // Last: a waiting caller may take the operation away once this is set.
    m_settled = true;
}

} // namespace ZEL::PX3
