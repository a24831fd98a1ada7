/*
 * Turns an argument list into bytes and back, in QDataStream's layout: a big-endian count, then
 * for each text its length in bytes and its UTF-16 units. The decoder expects everything received
 * so far on each call; Incomplete means more bytes may finish the message, Damaged that none can.
 * The caller's list is filled only on Complete.
 */
#include "singleinstance/ArgumentMessage.h"

#include <QDataStream>
#include <QtEndian>

namespace zel::cloud::client {

namespace {

constexpr quint32 kNullText = 0xFFFFFFFF;

} // namespace

QByteArray ArgumentMessage::encode(const QStringList& arguments)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << arguments;
    return bytes;
}

// Read by hand rather than with QDataStream: its list and text readers allocate whatever size the
// peer announces before any byte has arrived.
ArgumentMessage::Result ArgumentMessage::decode(const QByteArray& bytes, QStringList& arguments)
{
    arguments.clear();
    if (bytes.size() > kMaxBytes)
        return Result::Damaged;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int size = bytes.size();
    if (size < 4)
        return Result::Incomplete;
    const qint32 count = qFromBigEndian<qint32>(data);
    if (count < 0 || count > kMaxTexts)
        return Result::Damaged;
    int pos = 4;
    QStringList texts;
    for (qint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return Result::Incomplete;
        const quint32 length = qFromBigEndian<quint32>(data + pos);
        pos += 4;
        // This must precede the length checks, which would refuse the odd marker value. It keeps
        // null texts apart from empty ones, whose length is 0.
        if (length == kNullText) {
            texts.append(QString());
            continue;
        }
        if (length % 2 != 0 || length > quint32(kMaxBytes))
            return Result::Damaged;
        // Comparing with what is left avoids an overflowing sum of position and length.
        if (quint32(size - pos) < length)
            return Result::Incomplete;
        QString text(int(length / 2), Qt::Uninitialized);
        for (int c = 0; c < text.size(); ++c)
            text[c] = QChar(qFromBigEndian<quint16>(data + pos + 2 * c));
        texts.append(text);
        pos += int(length);
    }
    if (pos != size)
        return Result::Damaged;
    arguments = texts;
    return Result::Complete;
}

} // namespace zel::cloud::client
