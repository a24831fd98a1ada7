/*
 * Turns bytes in memory or a file on disk into a lower-case hex digest through OpenSSL's EVP
 * interface. Both file variants go through one block-wise reader and differ only in the algorithm
 * they hand it; the in-memory variant hashes in a single call.
 */
#include "Digests.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace zel::devservice {
namespace {

// High nibble first, two characters per byte: 0xA5 gives "a5".
std::string hex(const unsigned char* digest, unsigned int length)
{
    static const char* const digits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string fileDigestHex(const std::filesystem::path& file, const EVP_MD* kind)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the served file " + file.string());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), kind, nullptr);
    std::string block(256 * 1024, '\0');
    // The last read usually comes up short and fails, so the gcount() test keeps that tail: a 300
    // KiB file is hashed as 256 + 44 KiB.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return hex(digest, length);
}

} // namespace

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(digest, length);
}

std::string fileMd5Hex(const std::filesystem::path& file) { return fileDigestHex(file, EVP_md5()); }

std::string fileSha256Hex(const std::filesystem::path& file) { return fileDigestHex(file, EVP_sha256()); }

} // namespace zel::devservice
