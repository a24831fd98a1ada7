/*
 * Feeds bytes to an OpenSSL digest held by Context and prints the result as hex. Strings go in at
 * once, files in blocks of 1 MiB, so a large file is not held in memory whole.
 */
#include "testsupport/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace zel::test {

namespace {

struct Context {
    Context() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
    void add(const char* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    // Finalizes the digest, so it ends the life of a Context: call it once, after the last add.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx.get(), digest, &length);
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < length; ++i) {
            out.push_back(digits[digest[i] >> 4]);
            out.push_back(digits[digest[i] & 15]);
        }
        return out;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

} // namespace

std::string sha256Hex(const std::string& bytes)
{
    Context context;
    context.add(bytes.data(), bytes.size());
    return context.hex();
}

std::string sha256HexOfFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return {};
    Context context;
    std::vector<char> buffer(1 << 20);
    // A short last block sets the fail state but still has a count above 0, so it is added; the
    // next read counts 0 and ends the loop.
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
        context.add(buffer.data(), std::size_t(in.gcount()));
    return in.bad() ? std::string() : context.hex();
}

} // namespace zel::test
