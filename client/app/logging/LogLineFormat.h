#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// One log line as UTF-8, without the line break.
using LogLineFormatter = QByteArray (*)(QtMsgType type, const QMessageLogContext& context, const QString& text);

// The line Qt's message pattern gives (qFormatLogMessage): follows any pattern, but formats the
// local time anew for every line, which is most of a log call's cost.
QByteArray formatWithMessagePattern(QtMsgType type, const QMessageLogContext& context, const QString& text);

// The same line as the client's own pattern gives it (logMessagePattern), with the time text kept per
// thread for the current second and the thread id looked up once per thread.
QByteArray formatClientLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace zel::cloud::client
