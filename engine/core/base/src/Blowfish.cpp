/*
 * Turns text into Base64 of its Blowfish blocks and back. A key object expands its key text into a
 * schedule once, and every block of either direction then reads that schedule. Enciphering pads,
 * runs the blocks and encodes; deciphering takes the same steps backwards and ends the text at its
 * first zero byte.
 */
#include "engine/Blowfish.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <gp/Text.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace ZEL::PX3 {

struct BlowfishKey::Schedule {
    BF_KEY key;
};

BlowfishKey::BlowfishKey(const std::string& keyText)
    : m_schedule(std::make_unique<Schedule>())
{
    // The zero byte after the text is part of the key, as the stored logs and tables were made.
    std::vector<unsigned char> bytes(keyText.begin(), keyText.end());
    bytes.push_back(0);
    BF_set_key(&m_schedule->key, int(bytes.size()), bytes.data());
}

BlowfishKey::~BlowfishKey() = default;

const void* BlowfishKey::schedule() const
{
    return &m_schedule->key;
}

namespace {

// Works in place; bytes after the last whole block would stay unchanged, so both callers bring the
// size to a multiple of eight first.
void runBlocks(std::vector<unsigned char>& bytes, const BlowfishKey& key, int direction)
{
    const auto* schedule = static_cast<const BF_KEY*>(key.schedule());
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8)
        BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, schedule, direction);
}

} // namespace

std::string blowfishText(const std::string& text, const BlowfishKey& key, bool decipher)
{
    if (text.empty())
        return std::string();
    if (!decipher) {
        // One to eight zero bytes always follow the text: 5 characters fill 8 bytes, 8 fill 16.
        // Deciphering finds the end by the first of them.
        std::vector<unsigned char> bytes((text.size() / 8 + 1) * 8, 0);
        std::memcpy(bytes.data(), text.data(), text.size());
        runBlocks(bytes, key, BF_ENCRYPT);
        return base64Encode(bytes.data(), bytes.size());
    }
    std::string trimmed = text;
    ZEL::GP::trimWhitespace(trimmed, true, true, true, true);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = base64Decode(trimmed);
    } catch (const std::exception&) {
        return std::string();
    }
    // Rounds up to whole blocks: 13 decoded bytes become 16.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    runBlocks(bytes, key, BF_DECRYPT);
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(bytes.data()), end);
}

std::string blowfishTextWithKey(const std::string& text, const std::string& keyText, bool decipher)
{
    if (text.empty() || keyText.empty())
        return text;
    const BlowfishKey key(keyText);
    return blowfishText(text, key, decipher);
}

} // namespace ZEL::PX3
