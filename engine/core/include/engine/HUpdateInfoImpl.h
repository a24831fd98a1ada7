#pragma once

#include "engine/EngineApi.h"

#include <functional>
#include <string>
#include <vector>

namespace ZEL::PA {

namespace detail {

// What one handle holds: its communicator (not owned), the update's id and one stored call per
// property read through a slot, each with the room for the value its last run produced.
class HUpdateInfoImpl {
public:
    template <class T>
    struct StoredCall {
        std::function<eError(T&)> call;
        T value{};

        // Runs the call into the emptied room; on 0 the caller gets exactly this run's value.
        eError run(T& out)
        {
            value = T();
            const eError result = call(value);
            if (result == ERROR_NO_ERROR)
                out = value;
            return result;
        }
    };

    HUpdateInfoImpl(StaticCommunicator* communicator, const zel::commons::DownloadID& id);
    HUpdateInfoImpl(const HUpdateInfoImpl&) = delete;
    HUpdateInfoImpl& operator=(const HUpdateInfoImpl&) = delete;

    // False when the id is null or the communicator is missing or gone.
    bool usable() const;

    StaticCommunicator* const communicator;
    const zel::commons::DownloadID id;
    StoredCall<std::string> title;
    StoredCall<zel::commons::VersionNumber> version;
    StoredCall<std::string> date;
    StoredCall<std::string> info;
    StoredCall<std::vector<std::string>> files;
    StoredCall<zel::commons::UPID> upid;

private:
    const std::uint64_t m_serial;
};

} // namespace detail

} // namespace ZEL::PA
