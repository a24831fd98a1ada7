#pragma once

#include <QByteArray>
#include <QStringList>

namespace zel::cloud::client {

// The message a second start sends to the first: its argument list in Qt's data-stream form
// (a 32-bit count, then each text as a 32-bit byte length and UTF-16 big-endian code units).
class ArgumentMessage {
public:
    // A message larger than this, or with more texts, is refused unread.
    static constexpr int kMaxBytes = 64 * 1024;
    static constexpr int kMaxTexts = 64;

    static QByteArray encode(const QStringList& arguments);

    // Complete (with `arguments` set) when `bytes` hold exactly one whole message within the limits,
    // Incomplete while they could still grow into one, Damaged otherwise.
    enum class Result {
        Complete,
        Incomplete,
        Damaged
    };
    static Result decode(const QByteArray& bytes, QStringList& arguments);
};

} // namespace zel::cloud::client
