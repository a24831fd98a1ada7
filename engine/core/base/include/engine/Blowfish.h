#pragma once

#include <memory>
#include <string>

namespace ZEL::PX3 {

// A Blowfish key schedule made from a key text's bytes followed by one zero byte (any length; the
// cipher itself uses at most 72 bytes). Immutable once made, so threads may share it.
class BlowfishKey {
public:
    explicit BlowfishKey(const std::string& keyText);
    ~BlowfishKey();
    BlowfishKey(const BlowfishKey&) = delete;
    BlowfishKey& operator=(const BlowfishKey&) = delete;

    const void* schedule() const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
};

// Encipher: the text's bytes, padded with 1 to 8 zero bytes to a multiple of 8, through
// Blowfish-ECB, as Base64. Decipher: blanks trimmed, Base64 decoded, deciphered, cut at the first
// zero byte; text that is not Base64 gives an empty text. An empty text gives an empty text.
std::string blowfishText(const std::string& text, const BlowfishKey& key, bool decipher);
// The same with a schedule made from keyText; an empty text or key text gives the text unchanged.
std::string blowfishTextWithKey(const std::string& text, const std::string& keyText, bool decipher);

// The engine log's key text (a build setting).
const std::string& logKey();

} // namespace ZEL::PX3
