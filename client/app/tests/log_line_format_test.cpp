// The client's own line formatter must give exactly what Qt's message pattern gives.
#include <gtest/gtest.h>

#include "logging/FileLogging.h"
#include "logging/LogLineFormat.h"

#include <QDateTime>
#include <QThread>

#include <thread>

using namespace zel::cloud::client;

namespace {

// The line with its time text cut out, and that time.
std::pair<QByteArray, QDateTime> splitTime(const QByteArray& line)
{
    const int end = line.indexOf(' ', line.indexOf(' ') + 1); // after "[yyyyMMdd h:mm:ss.zzz"
    const QString time = QString::fromUtf8(line.mid(1, end - 1));
    return {line.left(1) + line.mid(end), QDateTime::fromString(time, QStringLiteral("yyyyMMdd h:mm:ss.zzz"))};
}

void expectSameLine(QtMsgType type, const QString& text)
{
    const QMessageLogContext context;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray qt = logLine(&formatWithMessagePattern, type, context, text, now);
    const QByteArray ours = logLine(&formatClientLogLine, type, context, text, now);
    const auto [qtRest, qtTime] = splitTime(qt);
    const auto [ourRest, ourTime] = splitTime(ours);
    EXPECT_EQ(ourRest.toStdString(), qtRest.toStdString());
    ASSERT_TRUE(qtTime.isValid()) << qt.toStdString();
    ASSERT_TRUE(ourTime.isValid()) << ours.toStdString();
    EXPECT_LE(std::llabs(qtTime.msecsTo(ourTime)), 1000) << qt.toStdString() << " / " << ours.toStdString();
}

} // namespace

TEST(LogLineFormat, MatchesTheMessagePatternForEveryLevel)
{
    qSetMessagePattern(QString::fromLatin1(logMessagePattern));
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral("Grüße, 日本 \u00e9"), QString(),
        QStringLiteral("two\nlines"), QString::fromUtf16(u"\U0001F3B9 and a lone \xD800 half")};
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg})
        for (const QString& text : texts)
            expectSameLine(type, text);
    // Another thread has another id, and its own cached second.
    std::thread([] { expectSameLine(QtWarningMsg, QStringLiteral("from a worker")); }).join();
}
