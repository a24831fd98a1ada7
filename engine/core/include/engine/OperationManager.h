#pragma once

#include "engine/NotificationData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace ZEL::PX3 {

// Which operation a message of the newer operation family is about.
struct tOperationInfo {
    std::uint32_t id = 0;
    std::int32_t kind = 0; // 5 metalink download, 7 product resource scan
};

// The registry of the newer operation family and of the clients that hear from it. One per
// process; the engine enables it and registers itself at start.
class OperationManager {
public:
    // Receives the messages of the operations it started (message 0 state, 1 progress, 2 and 3
    // results, 4 failure with the error kind as value).
    class Client {
    public:
        virtual ~Client() = default;
        virtual void onOperation2Message(const tOperationInfo& info, std::int32_t message, std::int32_t value,
                                         const std::shared_ptr<ZEL::PA::MessageData>& data) = 0;
    };

    static OperationManager& instance();

    void enable();
    bool isEnabled() const;
    // False when the client is already registered (or null).
    bool addClient(Client* client);
    bool removeClient(Client* client);
    bool hasClient(Client* client) const;
    // Aborts every operation and drops the finished ones.
    void abortAll();

private:
    OperationManager() = default;

    mutable std::mutex m_mutex;
    bool m_enabled = false;
    std::set<Client*> m_clients;
};

using EngineClient = OperationManager::Client;

} // namespace ZEL::PX3
