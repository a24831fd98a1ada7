/*
 * Derives a cell's key from its index: the output of a Mersenne Twister at that position, written
 * in decimal, is the Blowfish key text. Outputs are kept per seed behind one mutex, so asking for
 * an index again is a lookup.
 */
#include "engine/ItemKeys.h"

#include "engine/Blowfish.h"

#include <map>
#include <mutex>
#include <random>
#include <vector>

namespace ZEL::PX3 {

namespace {

struct Generator {
    explicit Generator(std::uint32_t seed)
        : engine(seed) {}
    std::mt19937 engine;
    std::vector<std::uint32_t> outputs;
};

struct GeneratorMap {
    std::mutex mutex;
    std::map<std::uint32_t, Generator> generators;
};

GeneratorMap& generatorMap()
{
    static GeneratorMap map;
    return map;
}

} // namespace

std::uint32_t itemKeySeed()
{
    return std::uint32_t(ORVANE_ENGINE_ITEM_KEY_SEED);
}

bool itemKeyNumber(std::uint32_t seed, std::uint64_t n, std::uint32_t& out)
{
    if (n > kMaxItemKeyIndex)
        return false;
    GeneratorMap& map = generatorMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    Generator& generator = map.generators.try_emplace(seed, seed).first->second;
    // The generator only runs forward, so everything up to n is drawn and kept: with 3 outputs
    // stored, n = 5 draws three more and n = 1 none.
    while (generator.outputs.size() <= n)
        generator.outputs.push_back(std::uint32_t(generator.engine()));
    out = generator.outputs[std::size_t(n)];
    return true;
}

std::string itemKeyText(std::uint64_t n)
{
    std::uint32_t number = 0;
    if (!itemKeyNumber(itemKeySeed(), n, number))
        return std::string();
    return std::to_string(number);
}

std::string decipherItemCell(const std::string& cell, std::uint64_t n)
{
    if (cell.empty())
        return cell;
    const std::string key = itemKeyText(n);
    // The index was past the limit. Without this stop, blowfishTextWithKey would return the cell
    // still enciphered.
    if (key.empty())
        return std::string();
    return blowfishTextWithKey(cell, key, true);
}

} // namespace ZEL::PX3
