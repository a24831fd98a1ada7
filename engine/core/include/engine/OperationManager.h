#pragma once

#include <engine/NotificationData.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace ZEL::PX3 {

class Operation2;

// Which operation a message of the newer operation family is about.
struct tOperationInfo {
    std::uint32_t id = 0;
    std::int32_t kind = 0; // 5 metalink download, 7 product resource scan
};

// Makes one operation of the newer family (attached to the scheduler), or none.
class OperationDefinition {
public:
    virtual ~OperationDefinition() = default;
    virtual std::shared_ptr<Operation2> create() const = 0;
};

// Starts and tracks the operations of the newer family and tells its clients about them. One per
// process; the engine enables it and registers itself at start.
class OperationManager {
public:
    // Receives the messages of operations (message 0 state, 1 progress, 2 completed, 3 aborted,
    // 4 failed with the result code as value).
    class Client {
    public:
        virtual ~Client() = default;
        virtual void onOperation2Message(const tOperationInfo& info, std::int32_t message, std::int32_t value,
            const std::shared_ptr<ZEL::PA::MessageData>& data) = 0;
    };

    static OperationManager& instance();

    void enable();
    bool isEnabled() const;
    // False when the client is null or registered already.
    bool addClient(Client* client);
    bool removeClient(Client* client);
    bool hasClient(Client* client) const;

    // 0 started or joined to an equal running operation (its id), 2 no client or no operation,
    // 3 not enabled, the new operation failed, or the client waits for the equal one already,
    // 5 the new operation is not idle.
    std::int32_t startOperation(Client* client, const OperationDefinition& definition, std::uint32_t& id);
    // The path of every operation's messages to the registered clients; an operation that failed
    // or returned to idle moves to the finished entries.
    void onOperationMessage(const tOperationInfo& info, std::int32_t message, std::int32_t value,
        const std::shared_ptr<ZEL::PA::MessageData>& data);
    // Aborts every running operation and waits for them to end (bounded), drops the finished ones
    // (their tasks detach), forgets the clients and disables the manager.
    void abortAll();

    std::size_t runningCount() const;
    std::size_t finishedCount() const;

private:
    struct Entry {
        std::shared_ptr<Operation2> operation;
        std::set<Client*> clients;
    };

    OperationManager() = default;
    ~OperationManager();

    mutable std::mutex m_mutex;
    bool m_enabled = false;
    std::set<Client*> m_clients;
    std::map<std::uint32_t, Entry> m_running;
    std::map<std::uint32_t, Entry> m_finished;
};

using EngineClient = OperationManager::Client;

} // namespace ZEL::PX3
