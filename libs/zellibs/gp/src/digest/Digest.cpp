/*
 * Computes MD5, RIPEMD-160 and SHA-256 digests through OpenSSL and maps hash algorithm names to
 * numbers. A DigestContext picks the algorithm for its kind, takes data in pieces and hands out
 * the result once; the one-shot functions wrap that sequence and turn the bytes into hex. The name
 * table has a numbering of its own, which the digest functions here do not use.
 */
#include "gp/Digest.h"

#include "digest/DigestContext.h"

#include "gp/Text.h"

#include <map>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace ZEL::GP {

namespace {

// Fetched once per process; OpenSSL keeps the implementations until exit.
const EVP_MD* fetchRipemd160()
{
    // When this fetch succeeds, no provider has to be loaded explicitly.
    if (EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr))
        return md;
    // Builds that keep RIPEMD-160 only in the legacy provider; loading it explicitly drops the
    // implicit default provider, so that one is loaded as well.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    return EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
}

const EVP_MD* algorithmOf(std::int32_t kind)
{
    switch (kind) {
    case DigestMd5: {
        // Initialised on first use, and concurrent first calls wait for it. A failed fetch is kept
        // too, so it is not tried again.
        static const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return md;
    }
    case DigestRipemd160: {
        static const EVP_MD* md = fetchRipemd160();
        return md;
    }
    case DigestSha256: {
        static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return md;
    }
    default: return nullptr;
    }
}

} // namespace

DigestContext::DigestContext(std::int32_t kind)
{
    const EVP_MD* md = algorithmOf(kind);
    // The context stays null, which makes update do nothing and finish return an empty vector.
    if (!md)
        return;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx && EVP_DigestInit_ex(ctx, md, nullptr) == 1)
        m_context = ctx;
    else
        EVP_MD_CTX_free(ctx);
}

DigestContext::~DigestContext() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

void DigestContext::update(const void* data, std::size_t size)
{
    if (m_context && data && size)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size);
}

// Ends the context: it is freed and set to null, so a second call returns an empty vector and
// later updates are ignored.
std::vector<std::uint8_t> DigestContext::finish()
{
    if (!m_context)
        return {};
    auto* ctx = static_cast<EVP_MD_CTX*>(m_context);
    std::vector<std::uint8_t> digest(std::size_t(EVP_MD_CTX_get_size(ctx)));
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1)
        length = 0;
    digest.resize(length);
    EVP_MD_CTX_free(ctx);
    m_context = nullptr;
    return digest;
}

std::vector<std::uint8_t> digestOfBytes(const void* data, std::size_t size, std::int32_t kind)
{
    DigestContext context(kind);
    context.update(data, size);
    return context.finish();
}

std::string digestHexOfBytes(const void* data, std::size_t size, std::int32_t kind)
{
    return bytesToHex(digestOfBytes(data, size, kind));
}

std::string digestHexOfText(const std::string& text, std::int32_t kind)
{
    return digestHexOfBytes(text.data(), text.size(), kind);
}

std::string hashAlgorithmName(std::int32_t number)
{
    switch (number) {
    case 1: return "md5";
    case 2: return "sha-1";
    default: return {};
    }
}

// Ignores case, so "SHA-1" gives 2; an unknown name gives 0.
std::int32_t hashAlgorithmByName(const std::string& text)
{
    static const std::map<std::string, std::int32_t> table = {{"md5", 1}, {"sha-1", 2}};
    std::string lower = text;
    toLower(lower);
    auto it = table.find(lower);
    return it == table.end() ? 0 : it->second;
}

} // namespace ZEL::GP
