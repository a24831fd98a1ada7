/*
 * Runs the telemetry library for the lifetime of one object and turns the facade's records into
 * its events. The constructor configures and starts the library, the track methods send one event
 * per record, and the destructor adds the end event before shutting down. The form chosen at
 * construction changes only how "Installation" events read. Feature usage is merely stored when it
 * arrives and read once, in the destructor.
 */
#include "TelemetryTROVA.h"

#include "TelemetryTexts.h"

#include "trova/Trova.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace zel::cloud::client {

namespace {

using zel::trova::Event;
using zel::trova::Value;

// The most events the cache file may hold.
constexpr std::size_t kCacheLimit = 1500;

// QString is UTF-16 inside; going through UTF-8 keeps names such as "Café Keys" intact.
Value text(const QString& value) { return Value(value.toUtf8().toStdString()); }

void setScreenProperties()
{
    // One inner list of width and height per screen: 1920 x 1080 and 1280 x 1024 give [[1920,
    // 1080], [1280, 1024]] and a count of 2. Qt reports the geometry in device-independent pixels,
    // so a scaled screen can show smaller numbers than its panel has.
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
    // The folder may not exist yet on a first run; mkpath also creates missing parents and accepts
    // a folder that is already there.
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("trova_cache")).toUtf8().toStdString();
}

} // namespace

TelemetryTROVA::TelemetryTROVA(const commons::VersionNumber& version, InstallationForm form)
    : m_form(form)
{
    // The screen properties and the cache file are set before initialize, so they are in place
    // when the library starts.
    setScreenProperties();
    zel::trova::setCacheFile(cacheFilePath(), kCacheLimit);
    // The facade sends its own, with the feature usage.
    zel::trova::setSendApplicationEnd(false);
    zel::trova::initialize("Orvane", version, 0, true);
    zel::trova::setSendingEnabled(true);
    m_initialised = true;
}

TelemetryTROVA::~TelemetryTROVA()
{
    Event end("Application end");
    // Without a stored usage the feature properties are left out, which keeps "never reported"
    // distinct from a count of 0.
    if (m_hasFeatureUsage) {
        end.setProperty("Feature:ProductViewStyle:LastUsed", text(m_featureUsage.listViewStyle));
        end.setProperty("Feature:InstallAllFullProducts:ClickCount", Value(std::uint64_t(m_featureUsage.installAllClicks)));
        end.setProperty("Feature:ProductDetailView:OpenCount", Value(std::uint64_t(m_featureUsage.productDetailViewsOpened)));
        end.setProperty("Feature:UpdatesNotInstalled:Count", Value(std::uint64_t(m_featureUsage.updatesNotInstalled)));
    }
    if (m_initialised)
        zel::trova::track(std::move(end));
    // Must come after the end event is tracked: shutdown writes the cache file, and an event added
    // later would miss it.
    zel::trova::shutdown();
}

void TelemetryTROVA::setEnabled(bool enabled)
{
    // A different switch from setSendingEnabled, which the constructor turns on and nothing here
    // turns off.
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

void TelemetryTROVA::trackBatchRelocation(const BatchRelocationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Batch Relocation");
    // Relocations use the client's state texts whatever m_form is.
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Failed count", Value(std::uint64_t(record.failedCount)));
    event.setProperty("Succeeded count", Value(std::uint64_t(record.succeededCount)));
    zel::trova::track(std::move(event));
}

void TelemetryTROVA::trackRelocation(const RelocationEvent& record)
{
    if (!m_initialised)
        return;
    Event event("Relocation");
    event.setProperty("State", Value(telemetryTexts::state(record.state)));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    zel::trova::track(std::move(event));
}

void TelemetryTROVA::trackInstallation(const InstallationEvent& record)
{
    if (!m_initialised)
        return;
    const bool upshift = m_form == InstallationForm::Upshift;
    Event event("Installation");
    event.setProperty("Phase", Value(telemetryTexts::phase(record.phase)));
    // The form matters from 4 upwards: 4 is "Partially Succeeded" for the client but "Failed" for
    // Upshift.
    event.setProperty("State", Value(telemetryTexts::state(record.state, m_form)));
    event.setProperty("Time since phase started (seconds)", Value(record.secondsSincePhaseStarted));
    event.setProperty("Failure reason", text(record.failureReason));
    event.setProperty("Package name", text(record.packageName));
    event.setProperty("Package version", text(record.packageVersion));
    event.setProperty("Installer type", Value(telemetryTexts::installerType(record.installerType)));
    // An event carries either the installation type or, further down, the download backend. The
    // record's field for the other form is ignored even when it is filled.
    if (!upshift)
        event.setProperty("Installation type", Value(telemetryTexts::installationType(record.installationType)));
    event.setProperty("Installer size (MB)", Value(std::uint64_t(record.installerSizeMiB)));
    event.setProperty("Source", Value(telemetryTexts::source(record.source)));
    if (upshift)
        event.setProperty("Download backend", Value(telemetryTexts::downloadBackend(record.downloadBackend)));
    zel::trova::track(std::move(event));
}

} // namespace zel::cloud::client
