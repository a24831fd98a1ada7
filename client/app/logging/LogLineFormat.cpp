/*
 * Turns a Qt message into one UTF-8 log line in room the caller supplies. One formatter goes
 * through Qt's message pattern; the other joins time and thread texts cached per thread with the
 * converted message. When the room is too small, both write nothing to it and answer a length that
 * is larger than the capacity, which logLine uses to try a second time.
 */
#include "logging/LogLineFormat.h"

#include "oslayer/LocalTime.h"
#include "oslayer/Threads.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel::cloud::client {

namespace {

// "[yyyyMMdd h:mm:ss." of the current second and "] <thread id> " of this thread.
struct ThreadTexts {
    // No moment from the epoch on has this second, so a thread's first line fills the time text.
    std::int64_t second = -1;
    char time[32] = {};
    std::size_t timeLength = 0;
    char thread[32] = {};
    std::size_t threadLength = 0;
};

// 31 is what a 32-byte text holds besides its terminator; the sum is 67 bytes.
constexpr std::size_t kMaxPrefix = 31 + 4 + 1 + 31; // time, milliseconds and blank, level letter, thread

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

// UTF-16 to UTF-8 into room for three bytes per unit; a lone surrogate becomes "?", as Qt's
// conversion makes it.
std::size_t appendUtf8(const QString& text, char* out)
{
    const ushort* units = text.utf16();
    const int count = text.size();
    char* p = out;
    int i = 0;
#if defined(__SSE2__)
    // Most log text is ASCII: eight units at a time while they are.
    for (; i + 8 <= count; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // A unit is ASCII when no bit of 0xFF80 is set, and the mask is 0xFFFF only if that holds
        // for all eight. Otherwise the loop below takes over at i and converts the rest of the
        // text unit by unit.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, _mm_set1_epi16(short(0xFF80))),
                _mm_setzero_si128()))
            != 0xFFFF)
            break;
        // Values below 0x80 pass the saturating pack unchanged; its low eight bytes are the eight
        // characters.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(chunk, chunk));
        p += 8;
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t c = units[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        // The index test keeps a high surrogate at the end of the text from reading past it. The
        // pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as four bytes, which is
        // within the six allowed for two units.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            *p++ = '?';
            continue;
        }
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace

// One unit becomes at most three bytes, and a surrogate pair four for its two units. A text of 10
// units therefore gets 67 + 30 = 97 bytes.
std::size_t clientLogLineBound(const QString& text) { return kMaxPrefix + 3 * static_cast<std::size_t>(text.size()); }

std::size_t formatWithMessagePattern(QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t, char* out, std::size_t capacity)
{
    const QByteArray line = qFormatLogMessage(type, context, text).toUtf8();
    const auto length = static_cast<std::size_t>(line.size());
    // An exact fit is written too, since no terminator is added.
    if (length <= capacity)
        std::memcpy(out, line.constData(), length);
    return length;
}

std::size_t formatClientLogLine(QtMsgType type, const QMessageLogContext&, const QString& text,
    std::int64_t msSinceEpoch, char* out, std::size_t capacity)
{
    thread_local ThreadTexts texts;
    // The text begins with a bracket, so its length is zero only before the thread's first line.
    if (texts.threadLength == 0)
        texts.threadLength = static_cast<std::size_t>(
            std::snprintf(texts.thread, sizeof texts.thread, "] %ld ", zel::os::currentThreadId()));
    const std::int64_t second = msSinceEpoch / 1000;
    const int millisecond = static_cast<int>(msSinceEpoch % 1000);
    // Moments 5,250 and 5,900 both fall in second 5, so the second line reuses the time text and
    // only its milliseconds are new.
    if (second != texts.second) {
        const zel::os::LocalTime local = zel::os::localTimeOf(second);
        texts.timeLength = static_cast<std::size_t>(std::snprintf(texts.time, sizeof texts.time, "[%04d%02d%02d %d:%02d:%02d.",
            local.year, local.month, local.day, local.hour,
            local.minute, local.second));
        texts.second = second;
    }
    // This compares with the upper bound, not the real length, so a line that would just fit can
    // still be refused. Callers should offer the full bound from the start.
    if (capacity < clientLogLineBound(text))
        return clientLogLineBound(text);

    // Nothing below checks for room; the bound test above covers it. The milliseconds keep their
    // leading zeros, so 42 is written as 042.
    char* p = out;
    std::memcpy(p, texts.time, texts.timeLength);
    p += texts.timeLength;
    *p++ = static_cast<char>('0' + millisecond / 100);
    *p++ = static_cast<char>('0' + millisecond / 10 % 10);
    *p++ = static_cast<char>('0' + millisecond % 10);
    *p++ = ' ';
    if (const char letter = levelLetter(type))
        *p++ = letter;
    std::memcpy(p, texts.thread, texts.threadLength);
    p += texts.threadLength;
    p += appendUtf8(text, p);
    return static_cast<std::size_t>(p - out);
}

QByteArray logLine(LogLineFormatter formatter, QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t msSinceEpoch)
{
    // This first size always does for formatClientLogLine; a longer message pattern may need the
    // second call.
    QByteArray line(static_cast<int>(clientLogLineBound(text)), Qt::Uninitialized);
    std::size_t length = formatter(type, context, text, msSinceEpoch, line.data(), static_cast<std::size_t>(line.size()));
    if (length > static_cast<std::size_t>(line.size())) {
        line.resize(static_cast<int>(length));
        length = formatter(type, context, text, msSinceEpoch, line.data(), length);
    }
    line.resize(static_cast<int>(length));
    return line;
}

} // namespace zel::cloud::client
