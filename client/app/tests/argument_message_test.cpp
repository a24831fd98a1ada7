/*
 * Checks the encoding of an argument list into bytes and back: a whole message returns every text,
 * a cut one asks for more, and a damaged one is refused with an empty list.
 */
#include "singleinstance/ArgumentMessage.h"

#include <QtEndian>
#include <gtest/gtest.h>

using zel::cloud::client::ArgumentMessage;
using Result = ArgumentMessage::Result;

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

TEST(ArgumentMessage, RoundTripKeepsEveryTextIncludingNullAndNonAscii)
{
    const QStringList arguments{"/opt/Orvane", "--url", "velmora-orvane://v1/add_product?upid=äö", QString()};
    const QByteArray bytes = ArgumentMessage::encode(arguments);
    QStringList decoded;
    ASSERT_EQ(ArgumentMessage::decode(bytes, decoded), Result::Complete);
    EXPECT_EQ(decoded, arguments);
    // Comparing the lists cannot show this, because Qt counts a null and an empty QString as
    // equal.
    EXPECT_TRUE(decoded.last().isNull());
    // Every shorter prefix can still grow into the message.
    for (int size = 0; size < bytes.size(); ++size)
        EXPECT_EQ(ArgumentMessage::decode(bytes.left(size), decoded), Result::Incomplete) << size;
}

TEST(ArgumentMessage, DamagedAndOversizedMessagesAreRefusedWithoutAllocating)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The handmade messages start with a big-endian count, then a text's length in bytes. The
    // "abc" case supplies all 3 bytes it announces, so it is the odd length that gets it refused.
    const Case cases[] = {
        {"negative count", be32(0xFFFFFFFF)},
        {"too many texts", be32(ArgumentMessage::kMaxTexts + 1)},
        {"huge text length", be32(1) + be32(0x7FFFFFFE)},
        {"odd text length", be32(1) + be32(3) + "abc"},
        {"bytes after the list", ArgumentMessage::encode({"a"}) + "x"},
        {"over the byte cap", ArgumentMessage::encode({QString(ArgumentMessage::kMaxBytes, 'x')})},
    };
    for (const Case& c : cases) {
        // Starts filled, so that the check below proves that decode empties the list on refusal.
        QStringList decoded{"left over"};
        EXPECT_EQ(ArgumentMessage::decode(c.bytes, decoded), Result::Damaged) << c.what;
        EXPECT_TRUE(decoded.isEmpty()) << c.what;
    }
}
