#include "engine/EngineLogStream.h"

#include "FileWriting.h"

#include <gp/Text.h>
#include <oslayer/Threads.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace ZEL::PX3 {

EngineLogStream::EngineLogStream(const std::string& keyText)
    : m_key(keyText) {}

EngineLogStream::~EngineLogStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_level = 0;
    m_file.close();
}

bool EngineLogStream::open(const ZEL::GP::Path& path, std::uint32_t level, const std::string& header)
{
    if (level == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_level != 0)
        return false;
    if (!openForWriting(m_file, path))
        return false;
    m_file.write(header.data(), header.size());
    m_file.fileStorage().flush();
    m_level = level;
    return true;
}

void EngineLogStream::close(const std::string& lastLine)
{
    if (!isOpen())
        return;
    writeLogLine(*this, lastLine);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_level = 0;
    m_file.close();
}

void EngineLogStream::writeEnciphered(const std::string& base64)
{
    std::string line;
    line.reserve(base64.size() + 1);
    line += base64;
    line += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_level == 0)
        return;
    // One unbuffered write per line: the line is in the file when this returns, as a flush would
    // leave it, and never mixes with another thread's.
    m_file.write(line.data(), line.size());
}

EngineLogStream& engineLogStream()
{
    static EngineLogStream stream(logKey());
    return stream;
}

namespace {

// "[2026-Dec-27 17:15:27] [" for the current second, kept per thread so that only the first line
// of each second pays for the local-time conversion. Plain arrays: the engine still logs at process
// exit, after the thread's objects with destructors are gone.
const char* timePrefix()
{
    thread_local std::time_t cachedSecond = -1;
    thread_local char cached[48];
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        static std::mutex localTimeMutex; // std::localtime shares one buffer between threads
        std::tm parts{};
        {
            std::lock_guard<std::mutex> lock(localTimeMutex);
            if (const std::tm* local = std::localtime(&now))
                parts = *local;
        }
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::snprintf(cached, sizeof cached, "[%04d-%s-%02d %02d:%02d:%02d] [", parts.tm_year + 1900,
            months[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        cachedSecond = now;
    }
    return cached;
}

const char* threadIdText()
{
    thread_local char text[24] = {};
    if (text[0] == '\0')
        std::snprintf(text, sizeof text, "%ld", zel::os::currentThreadId());
    return text;
}

} // namespace

void formatLogLine(EngineLogStream& stream, const std::string& text, unsigned level)
{
    const std::uint32_t active = stream.activeLevel();
    if (active == 0 || active < level)
        return;
    std::string line;
    line.reserve(48 + 2 * level + text.size());
    line += timePrefix();
    line += threadIdText();
    line += ']';
    line.append(2 * std::size_t(level), ' ');
    if (level == 1)
        line += "ERROR: ";
    else if (level == 2)
        line += "WARNING: ";
    line += text;
    writeLogLine(stream, line);
}

void writeLogLine(EngineLogStream& stream, const std::string& line)
{
    stream.writeEnciphered(blowfishText(line, stream.key(), false));
}

} // namespace ZEL::PX3
