#include "logging/LogLineFormat.h"

#include "oslayer/LocalTime.h"
#include "oslayer/Threads.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zel::cloud::client {

namespace {

// "[yyyyMMdd h:mm:ss." for the current second of this thread's clock.
struct SecondText {
    std::time_t second = -1;
    char text[32] = {};
    int length = 0;
};

char levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return 'D';
    case QtWarningMsg: return 'W';
    case QtCriticalMsg: return 'C';
    case QtFatalMsg: return 'F';
    default: return 0; // information has no letter
    }
}

} // namespace

QByteArray formatWithMessagePattern(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    return qFormatLogMessage(type, context, text).toUtf8();
}

QByteArray formatClientLogLine(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    thread_local SecondText cached;
    const long threadId = zel::os::currentThreadId();

    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t second = static_cast<std::time_t>(sinceEpoch / 1000);
    const int millisecond = static_cast<int>(sinceEpoch % 1000);
    if (second != cached.second) {
        const zel::os::LocalTime local = zel::os::localTimeOf(second);
        cached.length = std::snprintf(cached.text, sizeof cached.text, "[%04d%02d%02d %d:%02d:%02d.", local.year,
                                      local.month, local.day, local.hour, local.minute, local.second);
        cached.second = second;
    }

    char tail[48];
    const char letter = levelLetter(type);
    const int tailLength = letter ? std::snprintf(tail, sizeof tail, "%03d %c] %ld ", millisecond, letter, threadId)
                                  : std::snprintf(tail, sizeof tail, "%03d ] %ld ", millisecond, threadId);

    const QByteArray message = text.toUtf8();
    QByteArray line;
    line.reserve(cached.length + tailLength + message.size());
    line.append(cached.text, cached.length);
    line.append(tail, tailLength);
    line.append(message);
    return line;
}

} // namespace zel::cloud::client
