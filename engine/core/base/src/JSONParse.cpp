/*
 * Parses JSON from memory or a file into a tree that the caller owns through the root pointer.
 * Each entry point deletes the tree root held before, so root must be null or own one, and it is
 * null after every failure.
 */
#include "engine/JSON.h"

#include "JSONGrammar.h"

#include <gp/FileStream.h>

namespace ZEL::PX3::JSON {

namespace {

template <class Iterator>
bool runGrammar(ObjectBase*& root, Iterator first, Iterator last)
{
    delete root;
    root = nullptr;
    bool matched = false;
    try {
        // The grammar holds root by reference and puts the first container there, which it knows
        // by root being null. A lone string or number matches too, but leaves root null.
        JSONGrammar<Iterator> grammar(root);
        // A matching beginning is enough for qi::parse; comparing the iterators refuses leftovers,
        // as in "[] []".
        matched = qi::parse(first, last, grammar) && first == last;
    } catch (...) {
        // Expectation failures, and anything else thrown inside the grammar, are plain failures.
        matched = false;
    }
    if (!matched) {
        delete root;
        root = nullptr;
    }
    return matched;
}

} // namespace

bool parseText(ObjectBase*& root, const std::string& text)
{
    return runGrammar(root, text.begin(), text.end());
}

bool parseBuffer(ObjectBase*& root, const char* data, std::size_t size)
{
    return runGrammar(root, data, data + size);
}

bool parseBuffer(ObjectBase*& root, const std::vector<std::uint8_t>& bytes)
{
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return parseBuffer(root, data, bytes.size());
}

bool parseFile(ObjectBase*& root, const ZEL::GP::Path& path)
{
    // Done before opening, so the early returns below also leave root null.
    delete root;
    root = nullptr;
    ZEL::GP::FileStream stream;
    if (!stream.open(path, ZEL::GP::OpenRead, ZEL::GP::LockNone))
        return false;
    ZEL::GP::IStorage& storage = *stream.storage();
    storage.seek(std::int64_t(0), ZEL::GP::SeekEnd);
    const std::int64_t size = storage.tell();
    storage.seek(std::int64_t(0), ZEL::GP::SeekBegin);
    if (size <= 0) {
        stream.close();
        return false;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    const std::uint64_t got = stream.read(bytes.data(), bytes.size());
    stream.close();
    if (got != bytes.size())
        return false;
    return parseBuffer(root, bytes.data(), bytes.size());
}

} // namespace ZEL::PX3::JSON
