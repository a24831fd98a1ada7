/*
 * Lets an object write leveled lines to the shared engine log. A call first drops empty text or a
 * closed log, then shifts the level by the object's offset and passes the line to a writer bound
 * in the constructor.
 */
#include "engine/SupportsLogging.h"

#include "engine/EngineLogStream.h"

namespace ZEL::PX3 {

SupportsLogging::SupportsLogging(std::int32_t levelOffset)
    : m_levelOffset(levelOffset)
{
    EngineLogStream& stream = engineLogStream();
    m_writer = [&stream](const std::string& text, unsigned level) { formatLogLine(stream, text, level); };
}

SupportsLogging::~SupportsLogging() = default;

unsigned SupportsLogging::shifted(unsigned level) const
{
    // Levels 1 and 2 ignore the offset: with an offset of 1, level 4 becomes 5 but 1 stays 1.
    if (level == 1 || level == 2)
        return level;
    return unsigned(std::int64_t(level) + m_levelOffset);
}

void SupportsLogging::log(const std::string& text, unsigned level) const
{
    if (text.empty() || !engineLogStream().isOpen())
        return;
    m_writer(text, shifted(level));
}

bool SupportsLogging::logs(unsigned level) const
{
    // An active level of 0 answers false for every level.
    const std::uint32_t active = engineLogStream().activeLevel();
    return active != 0 && shifted(level) <= active;
}

void SupportsLogging::logCString(const char* text, unsigned level) const
{
    if (text == nullptr || *text == '\0' || !engineLogStream().isOpen())
        return;
    m_writer(std::string(text), shifted(level));
}

} // namespace ZEL::PX3
