/*
 * Decides at startup whether and where the process logs to a file, and hands Qt's messages to the
 * file sink. The message pattern is set before anything can give up, so it also holds when no file
 * is written. Each early return leaves the message handler as it was; the new one goes in only
 * after the log file is open.
 */
#include "logging/FileLogging.h"

#include "logging/FileLoggerImpl.h"

#include "oslayer/HostPath.h"
#include "oslayer/KnownFolders.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QtGlobal>

#include <cstdio>

namespace zel::cloud::client {

// formatClientLogLine builds this layout by hand, so a change here needs the same change there.
const char* const logMessagePattern = "[%{time yyyyMMdd h:mm:ss.zzz} "
                                      "%{if-debug}D%{endif}%{if-warning}W%{endif}%{if-critical}C%{endif}%{if-fatal}F%{endif}"
                                      "] %{threadid} %{message}";

namespace {

const char* const disableVariable = "ZEL_CLIENT_DISABLE_FILE_LOGGING";
const char* const locationVariable = "ZEL_CLIENT_LOG_FILE_LOCATION";
// 10 MiB for both files together, so each may grow to 5 MiB.
constexpr quint32 logBudgetBytes = 0xA00000;

} // namespace

QString defaultLogFolder()
{
    const std::string folder = zel::os::knownFolder(zel::os::KnownFolder::LocalAppData) + "\\cache\\Velmora\\Orvane";
    const auto host = zel::os::toHostPath(folder);
    return host ? QString::fromStdString(*host) : QString();
}

void setUpLogging()
{
    qSetMessagePattern(QString::fromLatin1(logMessagePattern));

    if (qEnvironmentVariableIsSet(disableVariable)) {
        std::fprintf(stdout, "Logging has been disabled with the %s env variable\n", disableVariable);
        std::fflush(stdout);
        return;
    }

    // A variable that is set but empty names no folder; the default is not used then.
    const QString folder = QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(locationVariable),
        defaultLogFolder());
    // The empty check also catches a default folder that has no host path.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "Unable to create log file directory\n");
        return;
    }

    const std::shared_ptr<FileLoggerImpl> logger = FileLoggerImpl::instance();
    if (!logger->open(folder, QStringLiteral("Orvane"), logBudgetBytes))
        return;
    // QT_MESSAGE_PATTERN overrides the client's pattern; only then is Qt's own formatting needed.
    if (!qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN"))
        logger->setLineFormatter(&formatClientLogLine);
    // The call returns the handler it replaces, which the logger needs for passing messages on.
    // Messages can arrive from here on, so the formatter is set earlier.
    logger->setPreviousHandler(qInstallMessageHandler(&FileLoggerImpl::messageHandler));
}

} // namespace zel::cloud::client
