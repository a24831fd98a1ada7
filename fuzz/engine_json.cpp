// The engine's JSON dialect over hostile bytes: nothing is thrown, a parsed tree prints (unless a
// text holds a line break, which the dialect cannot say), the print parses again and prints the same.
#include "StartedLibrary.h"

#include <engine/JSON.h>

#include <memory>
#include <string>

namespace JSON = ZEL::PX3::JSON;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JSON::ObjectBase* root = nullptr;
    bool parsed = false;
    try {
        parsed = JSON::parseBuffer(root, reinterpret_cast<const char*>(data), size);
    } catch (...) {
        fuzz::fail("parseBuffer threw");
    }
    std::unique_ptr<JSON::ObjectBase> tree(root);
    if (!parsed) {
        fuzz::check(root == nullptr, "a failed parse keeps a tree");
        return 0;
    }
    if (!tree)
        return 0; // a single text, number, boolean or null

    std::string printed;
    if (!JSON::writeText(*tree, printed)) {
        fuzz::check(printed.empty(), "a failed print changed its output");
        return 0;
    }
    JSON::ObjectBase* second = nullptr;
    const bool reparsed = JSON::parseText(second, printed);
    std::unique_ptr<JSON::ObjectBase> secondTree(second);
    fuzz::check(reparsed && secondTree, "the print of a tree parses again", printed);
    std::string reprinted;
    fuzz::check(JSON::writeText(*secondTree, reprinted), "a reparsed print prints", printed);
    fuzz::check(reprinted == printed, "printing a reparsed print changes it", printed + "\n--- against ---\n" + reprinted);
    return 0;
}
