/*
 * Carries a reduced argument list across a restart through one settings key: saveArguments() fills
 * it and takeArguments() reads and empties it.
 */
#include "commandline/CommandLineArgumentsPersistor.h"

#include "commandline/CommandLine.h"

#include <QSettings>

namespace zel::cloud::client {

namespace {

const QString argumentsKey = QStringLiteral("CommandLineArguments");

} // namespace

CommandLineArgumentsPersistor::CommandLineArgumentsPersistor(QSettings* store)
    : m_store(store)
{
}

void CommandLineArgumentsPersistor::saveArguments(const QStringList& arguments)
{
    QStringList replayed;
    if (!arguments.isEmpty())
        replayed << arguments.first();
    // Parsing again filters the list: "orvane --clearSettings --url X" is saved as "orvane --url
    // X" if X is valid.
    const QString url = parseCommandLine(arguments).url;
    if (!replayed.isEmpty() && !url.isEmpty())
        replayed << QStringLiteral("--url") << url;
    m_store->setValue(argumentsKey, replayed);
}

QStringList CommandLineArgumentsPersistor::takeArguments()
{
    const QStringList saved = m_store->value(argumentsKey).toStringList();
    // Emptied at once, so a later start does not replay the same URL.
    m_store->setValue(argumentsKey, QStringList());
    return saved;
}

} // namespace zel::cloud::client
