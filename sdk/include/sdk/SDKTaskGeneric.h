#pragma once

#include "sdk/ErrorCodes.h"
#include "sdk/Exception.h"
#include "sdk/SDKTaskImpl.h"
#include "sdk/TaskOutcome.h"

#include <pplx/pplxtasks.h>

#include <memory>
#include <string>

namespace zel::cloud::sdk {

/// A service task without an HTTP exchange of its own: `execute` does the work on the task
/// runtime and its outcome is mapped to the client's exceptions. Created only with
/// std::make_shared; the chain holds a shared reference until it has ended.
template <typename Req, typename Resp>
class SDKTaskGeneric : public SDKTaskImpl<Req, Resp>,
                       public std::enable_shared_from_this<SDKTaskGeneric<Req, Resp>>,
                       public TaskOutcome<Resp> {
public:
    SDKTaskGeneric() = default;
    SDKTaskGeneric(const SDKTaskGeneric&) = delete;
    SDKTaskGeneric& operator=(const SDKTaskGeneric&) = delete;

    /// Starts the work and returns at once.
    void start(Req request)
    {
        auto self = this->shared_from_this();
        pplx::task<Resp> work = pplx::create_task([self, request] { return self->execute(request); });
        this->attachOnDone(work.then([](pplx::task<Resp> finished) { return mapFailure(finished); }), self);
    }

    /// Harmless in every state; what it does is the task's `onCancel`.
    void cancel()
    {
        std::lock_guard<std::mutex> lock(this->mutex);
        onCancel();
    }

protected:
    virtual pplx::task<Resp> execute(Req request) = 0;
    /// Called by cancel with the task's mutex held.
    virtual void onCancel() = 0;

private:
    static pplx::task<Resp> mapFailure(pplx::task<Resp> finished)
    {
        try {
            finished.get();
            return finished;
        } catch (const pplx::task_canceled&) {
            throw Exception(CancelledCode, std::string());
        } catch (const Exception& e) {
            // Passed on as a plain Exception, whatever class it was thrown as.
            throw Exception(e.code, e.text);
        } catch (const std::exception& e) {
            throw Exception(OtherFailureCode, e.what());
        } catch (...) {
            throw Exception(OtherFailureCode, "unknown failure");
        }
    }
};

} // namespace zel::cloud::sdk
