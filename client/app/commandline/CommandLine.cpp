/*
 * Turns the argument list into CommandLineOptions with Qt's parser. Failures are logged and leave
 * defaults behind, so the caller gets a usable result without an error code.
 */
#include "commandline/CommandLine.h"

#include "RpcRequestUrl.h"

#include <QCommandLineParser>
#include <QDebug>

#include <stdexcept>

namespace zel::cloud::client {

CommandLineOptions parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption clearSettings(QStringLiteral("clearSettings"), QStringLiteral("Clears Orvane's settings."));
    const QCommandLineOption robotRpc(QStringLiteral("robotRpc"), QStringLiteral("Starts Robot RPC server on port 8270"));
    const QCommandLineOption robotQml(QStringLiteral("robotQml"),
        QStringLiteral("Map QML objects and properties to robot keywords"));
    const QCommandLineOption url(QStringLiteral("url"), QStringLiteral("Processes a velmora-orvane:// <url>"),
        QStringLiteral("url"));
    parser.addOptions({clearSettings, robotRpc, robotQml, url});

    CommandLineOptions options;
    // An unknown option or a missing value fails the whole line: "--clearSettings --url" without a
    // URL returns clearSettings false as well.
    if (!parser.parse(arguments)) {
        qCritical().noquote().nospace() << "An error occurred while processing the command line: " << parser.errorText();
        return options;
    }
    options.clearSettings = parser.isSet(clearSettings);
    options.robotRpc = parser.isSet(robotRpc);
    // "--robotQml" on its own therefore stays false.
    options.robotQml = options.robotRpc && parser.isSet(robotQml);

    if (parser.isSet(url)) {
        const QString value = parser.value(url);
        try {
            // Called only as a check: its result is dropped and an exception skips the assignment
            // below. The original text is kept, and options already set survive a bad URL.
            parseRpcRequestUrl(value.toStdString());
            options.url = value;
            qDebug() << "URL received: " << value;
        } catch (const std::invalid_argument& error) {
            qCritical() << "Invalid URL: " << value << " " << error.what();
        }
    }
    return options;
}

} // namespace zel::cloud::client
