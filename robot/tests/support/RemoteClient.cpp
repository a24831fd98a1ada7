/*
 * Sends a batch of calls through a Python child process and reads its standard output back as a
 * JSON array. Both callRemote overloads share runClient and differ in what happens between polls:
 * one works the server on this thread, the other sleeps briefly. The small helpers at the end
 * build calls and expected results in the same JSON shapes.
 */
#include "RemoteClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

namespace zel::robot::testing {

namespace {

QJsonArray runClient(int port, const std::vector<QJsonArray>& calls, const std::function<void()>& serve)
{
    QJsonArray batch;
    for (const QJsonArray& one : calls)
        batch.append(one);
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(PYTHON3),
        {QStringLiteral(ROBOT_REMOTE_CLIENT), QStringLiteral("http://127.0.0.1:%1/RPC2").arg(port),
            QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact))});
    if (!client.waitForStarted(10000))
        return {};
    QByteArray output;
    QDeadlineTimer deadline(30000);
    // The server may live on this thread, so one long blocking wait would leave the client's
    // requests unanswered.
    while (client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        serve();
        // A zero time-out returns at once, yet lets QProcess notice output and exit without an
        // event loop.
        client.waitForFinished(0);
        output += client.readAllStandardOutput();
    }
    client.waitForFinished(1000);
    output += client.readAllStandardOutput();
    // Output that is not a JSON array, such as partial text after a time-out, yields an empty
    // array.
    return QJsonDocument::fromJson(output).array();
}

} // namespace

QJsonArray callRemote(server& target, const std::vector<QJsonArray>& calls, const std::function<void()>& serve)
{
    return runClient(target.port(), calls, [&] {
        target.work(5);
        if (serve)
            serve();
    });
}

QJsonArray callRemote(int port, const std::vector<QJsonArray>& calls)
{
    return runClient(port, calls, [] { QThread::msleep(5); });
}

QJsonArray call(const QString& method, const QJsonArray& params) { return QJsonArray{method, params}; }

QJsonValue fault(int code, const QString& text) { return QJsonObject{{"fault", QJsonArray{code, text}}}; }

QJsonValue ok(const QJsonValue& value) { return QJsonObject{{"ok", value}}; }

} // namespace zel::robot::testing
