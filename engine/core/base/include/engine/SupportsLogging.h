#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ZEL::PX3 {

// Base of every engine class that logs. Levels: 1 error, 2 warning, 4 the entry of an engine
// operation, 5 and 6 progress and results, 7 and 8 detailed steps. Logging never fails outward.
class SupportsLogging {
public:
    using LogWriter = std::function<void(const std::string& text, unsigned level)>;

    // The offset is added to every level but 1 and 2.
    explicit SupportsLogging(std::int32_t levelOffset = 0);
    virtual ~SupportsLogging();
    SupportsLogging(const SupportsLogging&) = default;
    SupportsLogging& operator=(const SupportsLogging&) = default;

    // Nothing when the text is empty or the engine log is closed.
    virtual void log(const std::string& text, unsigned level) const;
    virtual void logCString(const char* text, unsigned level) const;
    // Whether a line of that level is written now: a caller whose text costs building asks first.
    virtual bool logs(unsigned level) const;

protected:
    std::int32_t levelOffset() const { return m_levelOffset; }

private:
    unsigned shifted(unsigned level) const;

    LogWriter m_writer;
    std::int32_t m_levelOffset = 0;
};

// Base of the readers that report problems to an owner besides logging them. Severity 1 is a
// warning, 2 an error. Without a callback nothing is reported.
class SupportsNotification {
public:
    using NotificationCallback = std::function<void(const std::string& text, int severity)>;

    virtual ~SupportsNotification() = default;

    void setNotificationCallback(NotificationCallback callback) { m_callback = std::move(callback); }
    const NotificationCallback& notificationCallback() const { return m_callback; }

protected:
    void notify(const std::string& text, int severity) const
    {
        if (m_callback)
            m_callback(text, severity);
    }

private:
    NotificationCallback m_callback;
};

} // namespace ZEL::PX3
