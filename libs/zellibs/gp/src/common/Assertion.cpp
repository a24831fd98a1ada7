/*
 * Reports a failed check in an error box and ends the process, and also writes tagged lines to the
 * debugger. assertionFailed() lets one caller through, builds a message from the arguments
 * usable() accepts, shows it under the stored company name and exits without returning. Set the
 * name beforehand, or the box carries the built-in one.
 */
#include "gp/Assertion.h"

#include "gp/Text.h"

#include "oslayer/ErrorBox.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ZEL::GP {

namespace {

std::mutex g_nameMutex;
char g_companyName[256] = "Velmora";
std::atomic<int> g_failureCounter{1};

// An argument takes part only when it is 7-bit text shorter than 1024 characters; an empty text is
// such a text.
std::optional<std::string> usable(const char* text)
{
    // Null and over-long texts give nullopt, so 1023 characters pass and 1024 do not; the scan
    // never reads past that limit.
    if (!text)
        return std::nullopt;
    std::size_t length = 0;
    while (length < 1024 && text[length] != '\0')
        ++length;
    if (length >= 1024)
        return std::nullopt;
    std::string ascii = stripNonAscii(text, length);
    // stripNonAscii() answers a text with a foreign byte by an empty one, so a differing size
    // means rejection, while an empty input still matches with 0 == 0.
    if (ascii.size() != length)
        return std::nullopt;
    return ascii;
}

} // namespace

void setCompanyName(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(g_nameMutex);
    std::strncpy(g_companyName, text, sizeof g_companyName - 1);
    g_companyName[sizeof g_companyName - 1] = '\0';
}

const char* companyName() { return g_companyName; }

void assertionFailed(const char* file, int line, const char* text)
{
    // The counter starts at 1: the first caller takes it to 0 and goes on, while a later one sees
    // 0, restores it and sleeps.
    if (g_failureCounter.fetch_sub(1) <= 0) {
        // Another failure is being reported: never return, never show a second box; the first
        // report ends the process.
        g_failureCounter.fetch_add(1);
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    const std::optional<std::string> where = usable(file);
    const std::optional<std::string> what = usable(text);
    std::string message = "Error " + where.value_or("") + ":" + std::to_string(line);
    if (what)
        message += "\n\n" + *what;
    if (message.size() > 1023)
        message.resize(1023);

    std::string caption;
    {
        // The name is copied so that the lock is not held while the box waits for the user.
        std::lock_guard<std::mutex> lock(g_nameMutex);
        caption = g_companyName;
    }
    zel::os::showErrorBox(caption, message);
    // _Exit() runs no destructors or exit handlers, so buffered output has to be flushed here.
    std::fflush(nullptr);
    std::_Exit(1);
}

bool debugTagEnabled(const char* tag) { return !tag || tag[0] == '\0' || tag[0] == '+'; }

void debugOutput(const char* tag, const char* message, std::size_t length)
{
    if (!debugTagEnabled(tag))
        return;
    std::string line;
    if (tag && tag[0] != '\0') {
        // The sign is not printed: "+net" gives "net: ", and a lone "+" gives no prefix.
        const char* name = (tag[0] == '+' || tag[0] == '-') ? tag + 1 : tag;
        if (*name)
            line = std::string(name) + ": ";
    }
    if (message)
        line.append(message, length);
    line += '\n';
    zel::os::debuggerOutput(line);
}

} // namespace ZEL::GP
