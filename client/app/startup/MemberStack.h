#pragma once

#include <QByteArray>
#include <QLoggingCategory>

#include <memory>
#include <utility>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcMembers)

namespace zel::cloud::client {

// Owns the long-lived objects of the client in the order they were built and destroys them in
// the reverse order, one log line each, so that the order can be checked in the log.
class MemberStack {
public:
    MemberStack() = default;
    MemberStack(const MemberStack&) = delete;
    MemberStack& operator=(const MemberStack&) = delete;
    ~MemberStack() { clear(); }

    template <class T, class... Args>
    T* make(const char* name, Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        m_members.emplace_back(name, object);
        return object.get();
    }

    void clear()
    {
        while (!m_members.empty()) {
            const QByteArray name = m_members.back().first;
            m_members.pop_back();
            qCDebug(lcMembers).noquote() << "destroyed" << name;
        }
    }

private:
    std::vector<std::pair<QByteArray, std::shared_ptr<void>>> m_members;
};

} // namespace zel::cloud::client
