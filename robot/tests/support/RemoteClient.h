#pragma once

#include "robot/server.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <vector>
#include <ostream>

// Readable test failures.
inline void PrintTo(const QJsonValue& value, std::ostream* out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray& value, std::ostream* out)
{
    *out << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

namespace zel::robot::testing {

// Runs a batch of calls through Python's xmlrpc.client against a server on this thread, serving
// it in short work slices meanwhile (serve is called between slices, e.g. to process events).
// calls: [[method, [params...]], ...]; the result holds one {"ok": ...} or {"fault": [code, text]}
// per call, or is empty when the client failed.
QJsonArray callRemote(server& target, const std::vector<QJsonArray>& calls, const std::function<void()>& serve = {});

// The same against a server in another process, listening on 127.0.0.1:port.
QJsonArray callRemote(int port, const std::vector<QJsonArray>& calls);

QJsonArray call(const QString& method, const QJsonArray& params = {});
QJsonValue fault(int code, const QString& text);
QJsonValue ok(const QJsonValue& value);

} // namespace zel::robot::testing
