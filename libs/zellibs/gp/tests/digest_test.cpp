/*
 * Checks the digest functions against published values for short texts, and the separate lookup
 * between algorithm names and numbers.
 */
#include "gp/Digest.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ZEL::GP;

TEST(Digest, KnownValuesOfEachKind)
{
    const struct {
        const char* text;
        std::int32_t kind;
        const char* hex;
    } cases[] = {
        {"", DigestMd5, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", DigestMd5, "900150983cd24fb0d6963f7d28e17f72"},
        {"", DigestRipemd160, "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"abc", DigestRipemd160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"abc", DigestSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abc", 4, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestHexOfText(c.text, c.kind), c.hex) << c.text << " kind " << c.kind;
        // Two hex digits stand for one byte, so 32 digits mean 16 bytes. The unknown kinds 4 and 0
        // give an empty text and no bytes.
        EXPECT_EQ(digestOfBytes(c.text, std::strlen(c.text), c.kind).size(), std::strlen(c.hex) / 2);
    }
    // A null pointer counts as empty input whatever the length says: the result is the MD5 of "".
    EXPECT_EQ(digestHexOfBytes(nullptr, 5, DigestMd5), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Digest, AlgorithmNamesHaveTheirOwnNumbering)
{
    // Upper and lower case are equal, but the hyphen must be there: "sha1" is unknown and gives 0.
    const struct {
        const char* name;
        std::int32_t number;
    } cases[] = {{"md5", 1}, {"MD5", 1}, {"SHA-1", 2}, {"sha-1", 2}, {"sha1", 0}, {"sha-256", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(hashAlgorithmByName(c.name), c.number) << c.name;
    EXPECT_EQ(hashAlgorithmName(1), "md5");
    EXPECT_EQ(hashAlgorithmName(2), "sha-1");
    EXPECT_EQ(hashAlgorithmName(3), "");
    // A byte outside ASCII throws instead of returning 0, so callers with arbitrary text must
    // expect the exception.
    EXPECT_THROW(hashAlgorithmByName("\xC3"), std::out_of_range);
}
