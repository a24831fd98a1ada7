#pragma once

#include <cstdint>
#include <string>

namespace ZEL::PX3 {

// Keys of scrambled item tables (resource databases, category databases): the n-th output,
// counted from 0, of an MT19937 generator seeded with a fixed seed, as unsigned decimal text;
// a cell is deciphered with the engine's text cipher under that key.

// The seed every reader and writer of item tables shares (a build setting).
std::uint32_t itemKeySeed();

// The highest n that is answered. Outputs are kept, so a hostile seqidx must not make the list
// grow without end; beyond it there is no key and the cell counts as undecipherable.
constexpr std::uint64_t kMaxItemKeyIndex = (std::uint64_t(1) << 22) - 1;

// The n-th output of the generator of that seed; false above kMaxItemKeyIndex. Generators are kept
// per seed for the process, each with the outputs produced so far; a mutex keeps their users apart.
bool itemKeyNumber(std::uint32_t seed, std::uint64_t n, std::uint32_t& out);
// The key text of index n with the shared seed; empty above kMaxItemKeyIndex.
std::string itemKeyText(std::uint64_t n);

// The columns of a resource item table and where their key indexes lie: 5 × seqidx + offset.
enum ResourceItemColumn : std::uint32_t {
    ItemValueColumn = 0,
    ItemNameColumn = 1,
    ItemLocationColumn = 2
};
constexpr std::uint64_t resourceItemKeyIndex(std::uint64_t seqidx, ResourceItemColumn column)
{
    return 5 * seqidx + column;
}

// The cell deciphered with the key of index n; an empty cell stays empty, and a cell without a key
// or that does not decipher gives an empty text.
std::string decipherItemCell(const std::string& cell, std::uint64_t n);

} // namespace ZEL::PX3
