#pragma once

#include "engine/Blowfish.h"

#include <gp/FileStream.h>
#include <gp/Path.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ZEL::PX3 {

// The process's engine log "px3.log": a plain header line, then one Base64 line of Blowfish
// ciphertext per message. Closed (active level 0) until the engine opens it; while closed every
// message is dropped. Any thread may log; the mutex keeps each line whole.
class EngineLogStream {
public:
    explicit EngineLogStream(const std::string& keyText);
    ~EngineLogStream();
    EngineLogStream(const EngineLogStream&) = delete;
    EngineLogStream& operator=(const EngineLogStream&) = delete;

    // Only while closed: creates the file anew (and its folders), writes the header as it is and
    // makes `level` the active level. A file that cannot be made leaves the log closed.
    bool open(const ZEL::GP::Path& path, std::uint32_t level, const std::string& header);
    // Writes `lastLine` enciphered (no time or thread prefix), then closes; nothing when closed.
    void close(const std::string& lastLine);

    std::uint32_t activeLevel() const { return m_level.load(std::memory_order_relaxed); }
    bool isOpen() const { return activeLevel() != 0; }
    const BlowfishKey& key() const { return m_key; }

    // Appends one already enciphered line and a line feed, then flushes.
    void writeEnciphered(const std::string& base64);

private:
    ZEL::GP::FileStream m_file;
    std::atomic<std::uint32_t> m_level{0};
    std::mutex m_mutex;
    BlowfishKey m_key;
};

// The process-wide log, made on first use with the log key and destroyed at exit (after every
// object that bound itself to it while being constructed).
EngineLogStream& engineLogStream();

// The level test, "[<yyyy-Mon-dd hh:mm:ss>] [<thread>]", two blanks per level unit, "ERROR: " for
// level 1 and "WARNING: " for level 2, then the text; written with writeLogLine.
void formatLogLine(EngineLogStream& stream, const std::string& text, unsigned level);
// Enciphers the line with the stream's key and appends it.
void writeLogLine(EngineLogStream& stream, const std::string& line);

} // namespace ZEL::PX3
