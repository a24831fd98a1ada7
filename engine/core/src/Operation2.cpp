/*
 * Runs an operation as a chain of handlers on its strand, so that its start, its abort hook and
 * its listener calls do not overlap. postStart() sets it going, setState(), finish() and fail()
 * turn changes into messages, and postMessage() hands these to the listeners. Listeners are also
 * added and removed on the strand, which is why m_listeners has no lock here.
 */
#include "engine/Operation2.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <thread>

namespace ZEL::PX3 {

Operation2::Operation2(std::int32_t kind)
    : m_kind(kind)
{
    if (!attach()) {
        m_state = Failed;
        m_result = 1;
    }
}

Operation2::~Operation2()
{
    Task::detach();
}

void Operation2::post(std::function<void()> work)
{
    // The handler holds self, so the operation outlives its queued work. Without a shared_ptr
    // owner, as during construction, the work is dropped.
    std::shared_ptr<Operation2> self = weak_from_this().lock();
    const auto& strand = this->strand();
    if (!self || !isAttached() || !strand)
        return;
    boost::asio::post(*strand, [self, work = std::move(work)] { work(); });
}

void Operation2::setState(State state)
{
    const State old = m_state.exchange(state);
    if (old == state)
        return;
    if (state == Idle || state == Starting || state == Running || state == Finalizing || state == Paused)
        postMessage(0, state, nullptr);
}

void Operation2::postMessage(std::int32_t message, std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data)
{
    post([this, message, value, data] {
        for (const auto& [key, listener] : m_listeners)
            listener(message, value, data);
    });
}

void Operation2::finish(std::int32_t value, std::shared_ptr<ZEL::PA::MessageData> data, bool aborted)
{
    // Queued before the Idle message, so listeners hear the outcome first: message 2 or 3, then
    // message 0.
    postMessage(aborted ? 3 : 2, value, std::move(data));
    const State state = m_state.load();
    if (state != Idle && state != Failed)
        setState(Idle);
}

std::int32_t Operation2::fail(std::int32_t code, std::shared_ptr<ZEL::PA::ErrorStack> stack, bool notify)
{
    m_result = code;
    // Set directly, since setState() posts nothing for Failed; listeners learn of it through
    // message 4.
    m_state = Failed;
    if (notify)
        postMessage(4, code, std::make_shared<ZEL::PA::MsgErrorData>(std::move(stack)));
    return code;
}

void Operation2::onPaused()
{
    const State state = m_state.load();
    if (state != Paused && state != Failed)
        setState(Paused);
}

std::int32_t Operation2::abort(bool wait)
{
    const State state = m_state.load();
    if (state == Idle || state == Failed)
        return 3;
    if (!m_abortRequested.exchange(true))
        post([this] { onAbort(); });
    // Waiting must happen off the strand, or it would hold up the very handlers that end the
    // operation.
    while (wait) {
        const State now = m_state.load();
        if (now == Idle || now == Failed)
            break;
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    }
    return 0;
}

void Operation2::stop()
{
    abort(true);
    Task::detach();
}

void Operation2::addListener(const void* key, Listener listener)
{
    post([this, key, listener = std::move(listener)] { m_listeners[key] = listener; });
}

void Operation2::removeListener(const void* key)
{
    post([this, key] { m_listeners.erase(key); });
}

void Operation2::postStart()
{
    post([this] {
        const State state = m_state.load();
        if (state == Starting || state == Failed)
            return;
        setState(Starting);
        if (isAttached())
            onStartImpl();
    });
}

} // namespace ZEL::PX3
