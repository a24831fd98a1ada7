#pragma once

#include <pplx/pplxtasks.h>

#include <functional>
#include <memory>
#include <mutex>

namespace zel::cloud::sdk {

/// The end of a service task as its callers see it: the whole chain (`resultTask`), waiting for
/// it, and one on-done callback. Shared by the HTTP and the generic task templates.
template <typename Resp>
class TaskOutcome {
public:
    TaskOutcome() = default;
    TaskOutcome(const TaskOutcome&) = delete;
    TaskOutcome& operator=(const TaskOutcome&) = delete;

    /// Blocks until the chain has ended; returns a copy of its value or rethrows its failure.
    Resp result() const
    {
        pplx::task<Resp> chain;
        {
            std::lock_guard<std::mutex> lock(mutex);
            chain = resultTask;
        }
        return chain.get();
    }

    bool hasOnDoneCallback() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<bool>(onDoneCallback);
    }

    /// The callback runs at most once, with the task's mutex held: from the on-done step, or at
    /// once when the chain has already ended.
    void setOnDoneCallback(std::function<void()> callback)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onDoneCallback = std::move(callback);
        if (resultTask == pplx::task<Resp>())
            throw pplx::invalid_operation("the task has not been started");
        if ((finished || resultTask.is_done()) && onDoneCallback && !onDoneCalled) {
            onDoneCallback();
            onDoneCalled = true;
        }
    }

    pplx::task<Resp> resultTask;
    std::function<void()> onDoneCallback;
    bool onDoneCalled = false;
    mutable std::mutex mutex;

protected:
    /// Appends the on-done step to the chain and stores it as `resultTask`. `self` is the task
    /// itself; the step holds it, so the task lives until its chain has ended.
    void attachOnDone(pplx::task<Resp> chain, std::shared_ptr<TaskOutcome> self)
    {
        pplx::task<Resp> whole = chain.then([self](pplx::task<Resp> finishedChain) {
            pplx::create_task([self] { self->onDone(); });
            return finishedChain;
        });
        std::lock_guard<std::mutex> lock(mutex);
        resultTask = whole;
    }

private:
    void onDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        if (!onDoneCalled && onDoneCallback) {
            onDoneCallback();
            onDoneCalled = true;
        }
    }

    /// Set by the on-done step under the mutex, so that a callback set just as the chain ends
    /// is not lost.
    bool finished = false;
};

} // namespace zel::cloud::sdk
