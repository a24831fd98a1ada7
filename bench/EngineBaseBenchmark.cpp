// The engine's JSON dialect and its log against plain libraries, in one run:
// - parse and print a 4 MB update answer (3,000 artifacts) and a 12 MB product-info database
//   (2,400 records), generated here in the subset both readers share, against nlohmann-json;
// - one log line at level 8 (format, encipher, write, flush) against the same line enciphered with
//   plain OpenSSL Blowfish-ECB and Base64, then fprintf + fflush.
#include "engine/EngineLogStream.h"
#include "engine/JSON.h"
#include "engine/SupportsLogging.h"

#include <gp/Library.h>
#include <gp/Text.h>
#include <testsupport/ScopedSystemRoot.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

using namespace ZEL::PX3;

namespace {

// Dashes go in before digits 8, 12, 16 and 20, which gives the 8-4-4-4-12 layout of 36 characters.
// The caller's generator supplies the digits, so a fixed seed leads to the same ids on every run.
std::string uuid(std::mt19937& random)
{
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text += '-';
        text += hex[random() % 16];
    }
    return text;
}

std::string updateAnswer()
{
    // A fixed seed, so repeated runs parse the same document and their times can be compared.
    std::mt19937 random(7);
    std::string text = "{\"response_body\":{\"artifacts\":[";
    for (int i = 0; i < 3000; ++i) {
        // JSON allows no trailing comma, so the separator goes before each element but the first.
        if (i)
            text += ',';
        // For i = 7 the version is 2.7.1, the size 100259, critical true and the rating 2.5. The
        // day runs from 10 to 27 and so always has two digits. The 600-character info field makes
        // up 1.8 MB of the text.
        text += "{\"id\":\"" + uuid(random) + "\",\"title\":\"Product number " + std::to_string(i)
            + " Update\",\"type\":\"update_type\",\"version\":\"2." + std::to_string(i % 50) + ".1\","
            + "\"release_date\":\"2026-05-" + std::to_string(10 + i % 18) + "\",\"size\":" + std::to_string(100000 + i * 37)
            + ",\"info\":\"" + std::string(600, 'x') + "\",\"products\":[\"" + uuid(random) + "\",\"" + uuid(random)
            + "\"],\"files\":[{\"name\":\"setup_" + std::to_string(i) + ".exe\",\"size\":" + std::to_string(i * 1000)
            + ",\"sha256\":\"" + uuid(random) + uuid(random) + "\",\"metalink_url\":\"https://downloads.example/m/"
            + std::to_string(i) + ".metalink\"}],\"platform\":[{\"platform\":\"win_x64\",\"os_min\":\"10.0\"}],"
            + "\"critical\":" + (i % 7 ? "false" : "true") + ",\"rating\":" + std::to_string(i % 5) + ".5}";
    }
    // Closes the artifacts array, then response_body, then the outer object.
    return text + "]}}";
}

std::string productInfoDatabase()
{
    std::mt19937 random(11);
    std::string text = "[";
    for (int i = 0; i < 2400; ++i) {
        if (i)
            text += ',';
        // The 3,500-character description accounts for 8.4 MB of the whole. For i = 31 the SNPID
        // is the string 131, while Version is the bare number 1.
        text += "{\"Item\":\"Product\",\"UPID\":\"" + uuid(random) + "\",\"SNPID\":\"" + std::to_string(100 + i)
            + "\",\"Name\":\"Product " + std::to_string(i) + "\",\"Company\":\"Velmora\",\"Type\":\"plugin\","
            + "\"RegKey\":\"Product" + std::to_string(i) + "\",\"Description\":\"" + std::string(3500, 'd') + "\","
            + "\"Targets\":[{\"target\":\"VST\",\"BinaryName\":\"P" + std::to_string(i) + ".dll\"},{\"target\":\"VST64\","
            + "\"BinaryName\":\"P" + std::to_string(i) + "_x64.dll\"},{\"target\":\"AAX64\",\"BinaryName\":\"P.aaxplugin\"}],"
            + "\"Icon\":{\"Value\":\"icons/p" + std::to_string(i) + ".png\",\"platform\":\"PC\"},\"Version\":"
            + std::to_string(i % 30) + ",\"Bundle\":false,\"Members\":[],\"Flavours\":[{\"SNPID\":\"" + std::to_string(i)
            + "\",\"Name\":\"Flavour\"}]}";
    }
    return text + "]";
}

// The first call builds both documents, whichever one is asked for; later calls return references
// that stay valid until the program ends. The benchmarks call it before their loops, so generation
// is never timed.
const std::string& document(int which)
{
    static const std::string update = updateAnswer();
    static const std::string products = productInfoDatabase();
    return which == 0 ? update : products;
}

void EngineParse(benchmark::State& state)
{
    const std::string& text = document(int(state.range(0)));
    for (auto _ : state) {
        // parseText sets the pointer and the tree is then deleted here, so freeing it is part of
        // each timed pass, as it is for the temporary in NlohmannParse.
        JSON::ObjectBase* root = nullptr;
        if (!JSON::parseText(root, text))
            state.SkipWithError("parse failed");
        delete root;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void NlohmannParse(benchmark::State& state)
{
    const std::string& text = document(int(state.range(0)));
    // ordered_json keeps object keys in the order of the text, where the default type would sort
    // them.
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void EngineWrite(benchmark::State& state)
{
    const std::string& text = document(int(state.range(0)));
    JSON::ObjectBase* root = nullptr;
    JSON::parseText(root, text);
    // Takes over the tree parsed once above, so it is freed after the last pass and neither
    // parsing nor freeing is timed.
    std::unique_ptr<JSON::ObjectBase> owned(root);
    for (auto _ : state) {
        // A new string on each pass, so growing the output counts, as it does for the string that
        // dump() returns.
        std::string out;
        JSON::writeText(*root, out);
        benchmark::DoNotOptimize(out);
    }
    // Counts the size of the source text and not of the printed output. NlohmannDump does the
    // same, so the two rates share one base.
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void NlohmannDump(benchmark::State& state)
{
    const std::string& text = document(int(state.range(0)));
    const auto tree = nlohmann::ordered_json::parse(text);
    // dump() without an indent prints compact text with no line breaks.
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.dump());
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// Arguments: 0 the update answer, 1 the product-info database.
BENCHMARK(EngineParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both log benchmarks send this same message, so they differ only in how it is written.
const std::string kLine = "ProductDB::scanInstalledProducts : product 4711 (UPID=5d0c8a52-6f1e-4c1b-9a37-0b8e2f6d4c19) unchanged";

struct LogFixture {
    LogFixture()
    {
        ZEL::GP::initialize(ZEL::GP::fourCC("Orva"), "Orvane", ZEL::GP::kInterfaceVersion, ZEL::GP::kLibraryVersion);
        // Opened at level 8, the level EngineLogLine passes with each message.
        engineLogStream().open(ZEL::GP::Path("C:\\bench\\px3.log"), 8, "ZEL Praxide Engine v0.11.16.0 (64bit) Win 10.0.0.0\n\n");
        plain = std::fopen((root.driveC() + "/plain.log").c_str(), "w");
        const std::string key = logKey() + '\0';
        // The key schedule is computed once here, so PlainCipherLine pays for enciphering alone
        // and not for key setup.
        BF_set_key(&schedule, int(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    }
    // Members are constructed before the constructor body runs, so the system root exists by the
    // time both logs are opened. As the first member it is also destroyed last.
    zel::test::ScopedSystemRoot root;
    FILE* plain = nullptr;
    BF_KEY schedule;
};

// Built on the first call and shared by both log benchmarks, so the library is initialized and the
// logs are opened only once.
LogFixture& logFixture()
{
    static LogFixture fixture;
    return fixture;
}

void EngineLogLine(benchmark::State& state)
{
    // Called only for its effect: the engine's log has to be open before the first timed message.
    logFixture();
    const SupportsLogging object;
    for (auto _ : state)
        object.log(kLine, 8);
}

void PlainCipherLine(benchmark::State& state)
{
    LogFixture& fixture = logFixture();
    // The same bytes the engine enciphers: time, thread and eight levels of indentation first.
    const std::string line = "[2026-Dec-27 17:15:27] [123456]" + std::string(16, ' ') + kLine;
    for (auto _ : state) {
        // Blowfish works on blocks of 8 bytes, so the line is padded with zeros. This one has 148
        // characters: 148 / 8 + 1 = 19 blocks, or 152 bytes. A length that is already a multiple
        // of 8 still gains a full block.
        std::vector<unsigned char> bytes((line.size() / 8 + 1) * 8, 0);
        std::copy(line.begin(), line.end(), bytes.begin());
        // ECB enciphers each block on its own, so the buffer can be worked through in place, 8
        // bytes at a time.
        for (std::size_t i = 0; i < bytes.size(); i += 8)
            BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &fixture.schedule, BF_ENCRYPT);
        // Enciphered bytes can include zeros and line breaks; as Base64 text they can go through
        // %s, which stops at a zero.
        const std::string text = base64Encode(bytes.data(), bytes.size());
        std::fprintf(fixture.plain, "%s\n", text.c_str());
        // Flushing after each line hands it to the system at once, instead of letting stdio gather
        // many lines into one write.
        std::fflush(fixture.plain);
    }
}

// No unit is set, so these times print in nanoseconds, unlike the milliseconds of the JSON
// benchmarks.
BENCHMARK(EngineLogLine);
BENCHMARK(PlainCipherLine);

} // namespace
