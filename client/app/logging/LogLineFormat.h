#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace zel::cloud::client {

// Writes one log line as UTF-8, without the line break, into `out` (room for `capacity` bytes) and
// answers its length; a line longer than `capacity` is not written, and the caller asks again with
// room for the answered length. `msSinceEpoch` is the moment of the call.
using LogLineFormatter = std::size_t (*)(QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t msSinceEpoch, char* out, std::size_t capacity);

// Room that always suffices for formatClientLogLine's line of `text`.
std::size_t clientLogLineBound(const QString& text);

// The line Qt's message pattern gives (qFormatLogMessage): follows any pattern, but formats the
// local time anew for every line, which is most of a log call's cost.
std::size_t formatWithMessagePattern(QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t msSinceEpoch, char* out, std::size_t capacity);

// The same line as the client's own pattern gives it (logMessagePattern), with the time text kept per
// thread for the current second and the thread id looked up once per thread.
std::size_t formatClientLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t msSinceEpoch, char* out, std::size_t capacity);

// A formatter's whole line, for callers that want it as one value.
QByteArray logLine(LogLineFormatter formatter, QtMsgType type, const QMessageLogContext& context, const QString& text,
    std::int64_t msSinceEpoch);

} // namespace zel::cloud::client
