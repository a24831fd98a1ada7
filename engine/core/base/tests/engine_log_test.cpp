/*
 * Checks the text cipher against OpenSSL's Blowfish, and the engine log by writing to it and
 * reading the file back. The log tests share one process-wide stream, which the fixture opens at
 * level 4 and closes again. A test closes the log first, then deciphers the file line by line and
 * compares the plain texts. The closing text counts as a line of its own, so the expected counts
 * are one higher than the number of messages.
 */
#include "engine/Blowfish.h"
#include "engine/EngineLogStream.h"
#include "engine/SupportsLogging.h"

#include <support/StartedLibrary.h>
#include <support/StoragePaths.h>
#include <testsupport/TempDir.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <gp/Text.h>

#include <regex>
#include <sstream>
#include <thread>

using namespace ZEL::PX3;

namespace {

const std::string kLogPath = "C:\\Users\\Public\\Documents\\Velmora\\Praxide\\px3.log";
const std::string kHeader = "ZEL Praxide Engine v0.11.16.0 (64bit) Win 10.0.0.0\n\n";

// Every line after the header, deciphered with the log key.
std::vector<std::string> loggedLines()
{
    const std::string text = zel::test::readFile(zel::test::hostOf(kLogPath));
    EXPECT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
    std::vector<std::string> lines;
    // The header check above does not stop the function, so the offset is capped at the file's
    // size; substr would throw on a shorter file.
    std::istringstream in(text.substr(std::min(text.size(), kHeader.size())));
    // Each line is deciphered by itself. Line breaks inside a message are hidden in its enciphered
    // form, so the closing text with its two leading breaks still comes back as one entry.
    for (std::string line; std::getline(in, line);)
        lines.push_back(blowfishTextWithKey(line, logKey(), true));
    return lines;
}

// Leaves the log closed, for tests that make the opening fail.
class EngineLogOpen : public ZEL::GP::test::StartedLibrary {};

class EngineLog : public ZEL::GP::test::StartedLibrary {
protected:
    // The base class is set up first and torn down last, so the log is open only while the library
    // is started. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_TRUE(engineLogStream().open(ZEL::GP::Path(kLogPath), 4, kHeader));
    }
    void TearDown() override
    {
        // Tests that read the file have closed the log already, so this is often a second close.
        engineLogStream().close("\n\n[End of log]");
        StartedLibrary::TearDown();
    }
};

} // namespace

TEST(Blowfish, MatchesThePublishedCipherAndPadsToTheNextBlock)
{
    // The plain library's ECB over the zero-padded bytes, Base64 encoded.
    auto reference = [](const std::string& text, const std::string& keyText) {
        BF_KEY key;
        // The terminating zero is part of the key: "K4TR7V" is used as seven bytes, not six.
        std::string keyBytes = keyText + '\0';
        BF_set_key(&key, int(keyBytes.size()), reinterpret_cast<const unsigned char*>(keyBytes.data()));
        // Rounds up to the next block even when the text fills its last one, so at least one zero
        // byte follows the text. Seven characters take 8 bytes and 12 Base64 characters; eight
        // take 16 bytes and 24 characters.
        std::vector<unsigned char> bytes((text.size() / 8 + 1) * 8, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        for (std::size_t i = 0; i < bytes.size(); i += 8)
            BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &key, BF_ENCRYPT);
        return base64Encode(bytes.data(), bytes.size());
    };
    const std::pair<std::string, std::size_t> cases[] = {{"a", 12}, {"1234567", 12}, {"12345678", 24}, {"123456789", 24}};
    for (const auto& [text, length] : cases) {
        const std::string enciphered = blowfishTextWithKey(text, "K4TR7V", false);
        EXPECT_EQ(enciphered.size(), length) << text;
        EXPECT_EQ(enciphered, reference(text, "K4TR7V")) << text;
        // Deciphering ignores white space around the Base64 text and takes the zero padding off
        // again.
        EXPECT_EQ(blowfishTextWithKey("  " + enciphered + "\n", "K4TR7V", true), text);
    }
    // any key length works, and another key gives another text
    const std::string longKey(100, 'k');
    EXPECT_EQ(blowfishTextWithKey(blowfishTextWithKey("message", longKey, false), longKey, true), "message");
    EXPECT_NE(blowfishTextWithKey("message", "other", false), blowfishTextWithKey("message", "K4TR7V", false));
}

TEST(Blowfish, EmptyAndBadInput)
{
    EXPECT_EQ(blowfishTextWithKey("", "K4TR7V", false), "");
    // An empty key means no ciphering: the text passes unchanged in both directions.
    EXPECT_EQ(blowfishTextWithKey("plain", "", false), "plain");
    EXPECT_EQ(blowfishTextWithKey("plain", "", true), "plain");
    // A foreign character, a length that is no multiple of four, padding in the middle and padding
    // alone each give an empty text instead of a partial one.
    for (const char* bad : {"not base64!", "abc", "ab=c", "===="})
        EXPECT_EQ(blowfishTextWithKey(bad, "K4TR7V", true), "") << bad;
}

TEST_F(EngineLog, FiltersByLevelIndentsAndPrefixes)
{
    SupportsLogging object;
    object.log("an error", 1);
    object.log("a warning", 2);
    object.log("entry", 4);
    object.log("too detailed", 5);
    // Empty and null texts write no line. Five messages get through in this test, and the closing
    // text makes six.
    object.log("", 4);
    object.logCString("from C", 3);
    object.logCString(nullptr, 3);
    SupportsLogging shifted(1);
    shifted.log("shifted out", 4); // 4 + 1 > 4
    shifted.log("shifted error", 1);
    // The level answer says the same as what was written above, the offset included.
    for (unsigned level : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(object.logs(level)) << level;
    EXPECT_FALSE(object.logs(5));
    EXPECT_TRUE(shifted.logs(1));
    EXPECT_TRUE(shifted.logs(3));
    EXPECT_FALSE(shifted.logs(4));
    engineLogStream().close("\n\n[End of log]");
    EXPECT_FALSE(object.logs(1)); // closed, nothing is written

    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), 6u);
    const std::regex prefix(R"(\[\d{4}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d{2} \d{2}:\d{2}:\d{2}\] \[\d+\])");
    // The indent is two spaces per level, so level 3 gives six. The last entry keeps the indent of
    // level 1, because errors are not shifted.
    const std::pair<std::string, std::string> expected[] = {
        {"  ", "ERROR: an error"},
        {"    ", "WARNING: a warning"},
        {"        ", "entry"},
        {"      ", "from C"},
        {"  ", "ERROR: shifted error"},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(lines[i], match, prefix)) << lines[i];
        // regex_search would also accept a prefix further along the line; this pins it to the
        // start.
        EXPECT_EQ(match.position(0), 0);
        EXPECT_EQ(lines[i].substr(std::size_t(match.length(0))), expected[i].first + expected[i].second);
    }
    EXPECT_EQ(lines.back(), "\n\n[End of log]");
}

TEST_F(EngineLog, ClosedLogDropsEverythingAndReopenTruncates)
{
    SupportsLogging object;
    object.log("before", 4);
    engineLogStream().close("\n\n[End of log]");
    object.log("while closed", 1);
    EXPECT_FALSE(engineLogStream().isOpen());
    ASSERT_TRUE(engineLogStream().open(ZEL::GP::Path(kLogPath), 4, kHeader));
    // The refused second open must not disturb the running log: "after" is still written to it
    // below.
    EXPECT_FALSE(engineLogStream().open(ZEL::GP::Path(kLogPath), 8, kHeader)); // already open
    object.log("after", 4);
    engineLogStream().close("end");
    const std::vector<std::string> lines = loggedLines();
    // Only "after" and the closing text remain. "before" went with the truncation, and "while
    // closed" was never written.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("after"), std::string::npos);
    EXPECT_EQ(lines[1], "end");
}

TEST_F(EngineLog, ConcurrentLinesStayWhole)
{
    constexpr int threads = 8;
    constexpr int perThread = 10000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            // Every thread has its own logging object, so the stream is the only thing they share.
            SupportsLogging object;
            for (int i = 0; i < perThread; ++i)
                object.log("thread " + std::to_string(t) + " line " + std::to_string(i), 4);
        });
    // All workers must be done before the close, since lines logged after it are dropped and the
    // count would fall short.
    for (auto& worker : workers)
        worker.join();
    engineLogStream().close("\n\n[End of log]");

    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), std::size_t(threads * perThread + 1));
    std::vector<int> next(threads, 0);
    // The single digit is enough for eight threads; with more than ten the pattern would no longer
    // match. The eight spaces are the indent of level 4.
    const std::regex body(R"(        thread (\d) line (\d+)$)");
    // Stops before the closing text, which does not fit the pattern.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(lines[i], match, body)) << lines[i];
        const int t = std::stoi(match[1]);
        // Lines of different threads may interleave freely, but the numbers of one thread must
        // count up from 0 without a gap or repeat.
        ASSERT_EQ(std::stoi(match[2]), next[t]++); // each thread's lines in its order
    }
}

TEST_F(EngineLogOpen, AFileThatCannotBeMadeLeavesTheLogClosed)
{
    // A plain file takes the place of the parent folder, so the folder cannot be made and the open
    // has to fail.
    zel::test::putFile("C:\\blocker", "a file where a folder should be");
    EXPECT_FALSE(engineLogStream().open(ZEL::GP::Path("C:\\blocker\\px3.log"), 4, kHeader));
    EXPECT_FALSE(engineLogStream().isOpen());
    // The path is usable this time; level 0 alone makes the open fail.
    EXPECT_FALSE(engineLogStream().open(ZEL::GP::Path(kLogPath), 0, kHeader));
    EXPECT_FALSE(engineLogStream().isOpen());
}
