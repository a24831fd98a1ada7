#include "TelemetryTROVA.h"

#include "trova/Trova.h"
#include "trova/internal/StartOptions.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <cstddef>

namespace zel::cloud::client {

namespace telemetryTexts {

namespace {

template <std::size_t N>
const char* textOf(const char* const (&texts)[N], qint32 number)
{
    return number >= 1 && static_cast<std::size_t>(number) <= N ? texts[number - 1] : "Unknown";
}

} // namespace

const char* phase(qint32 phase)
{
    static const char* const texts[] = {"DownloadCheck", "Download", "InstallationPreparation", "Installation"};
    return textOf(texts, phase);
}

const char* state(qint32 state)
{
    static const char* const texts[] = {"Queued", "Started", "Succeeded", "Failed"};
    return textOf(texts, state);
}

const char* installerType(qint32 type)
{
    static const char* const texts[] = {"FullProduct", "Update", "Content"};
    return textOf(texts, type);
}

const char* source(qint32 source)
{
    static const char* const texts[] = {"VelmoApi", "InstallMedia"};
    return textOf(texts, source);
}

const char* downloadBackend(qint32 backend)
{
    static const char* const texts[] = {"PAL", "aria2w"};
    return textOf(texts, backend);
}

} // namespace telemetryTexts

namespace {

using zel::trova::Event;
using zel::trova::Value;

constexpr std::size_t kCacheLimit = 1500;

Value text(const QString& value) { return Value(value.toUtf8().toStdString()); }

void setScreenProperties()
{
    Value::ListType resolutions;
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect geometry = screen->geometry();
        resolutions.emplace_back(Value::ListType{Value(std::uint64_t(geometry.width())),
            Value(std::uint64_t(geometry.height()))});
    }
    zel::trova::setSuperProperty("Screen resolutions (x, y)", Value(resolutions));
    zel::trova::setSuperProperty("Screen count", Value(std::uint64_t(screens.size())));
}

std::string cacheFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("trova_cache")).toUtf8().toStdString();
}

} // namespace

TelemetryTROVA::TelemetryTROVA(const commons::VersionNumber& version)
{
    setScreenProperties();
    zel::trova::setCacheFile(cacheFilePath(), kCacheLimit);
    zel::trova::setSendApplicationEnd(false); // the facade sends its own
    // The updater runs only for seconds, across the client's end: its start time is wall-clock time.
    zel::trova::StartOptions options = zel::trova::startOptions();
    options.startTimeFromSystemClock = true;
    zel::trova::setStartOptions(options);
    zel::trova::initialize("Orvane", version, 0, true);
    zel::trova::setSendingEnabled(true);
    m_initialised = true;
}

TelemetryTROVA::~TelemetryTROVA()
{
    Event end("Application end");
    if (m_hasFeatureUsage) {
        end.setProperty("Feature:ProductViewStyle:LastUsed", text(m_featureUsage.listViewStyle));
        end.setProperty("Feature:InstallAllFullProducts:ClickCount", Value(std::uint64_t(m_featureUsage.installAllClicks)));
        end.setProperty("Feature:ProductDetailView:OpenCount", Value(std::uint64_t(m_featureUsage.productDetailViewsOpened)));
        end.setProperty("Feature:UpdatesNotInstalled:Count", Value(std::uint64_t(m_featureUsage.updatesNotInstalled)));
    }
    if (m_initialised)
        zel::trova::track(std::move(end));
    zel::trova::shutdown();
}

void TelemetryTROVA::setEnabled(bool enabled)
{
    zel::trova::setTransferAllowed(enabled);
}

bool TelemetryTROVA::isEnabled() const
{
    return zel::trova::isEnabled();
}

void TelemetryTROVA::setFeatureUsage(const FeatureUsage& usage)
{
    m_featureUsage = usage;
    m_hasFeatureUsage = true;
}

void TelemetryTROVA::trackInstallation(const InstallationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Installation");
    event.setProperty("Phase", Value(telemetryTexts::phase(record.phase)));
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Time since phase started (seconds)", Value(record.secondsSincePhaseStarted));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    event.setProperty("Package version", text(record.packageVersion));
    event.setProperty("Installer type", Value(telemetryTexts::installerType(record.installerType)));
    event.setProperty("Installer size (MB)", Value(std::uint64_t(record.installerSizeMiB)));
    event.setProperty("Source", Value(telemetryTexts::source(record.source)));
    event.setProperty("Download backend", Value(telemetryTexts::downloadBackend(record.downloadBackend)));
    zel::trova::track(std::move(event));
}

} // namespace zel::cloud::client
