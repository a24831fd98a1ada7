/*
 * Holds the start and end sequences of the telemetry library as free functions. Nothing is
 * remembered between them: the caller keeps track of whether start has run and hands that, with
 * any feature usage, to end. The helpers gather what the library needs from the Qt application
 * object, which must therefore exist before start is called.
 */
#include "TrovaSession.h"

#include "trova/Trova.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace zel::cloud::client::trovaSession {

namespace {

using zel::trova::Event;
using zel::trova::Value;

constexpr std::size_t kCacheLimit = 1500;

void setScreenProperties()
{
    // Stays empty when Qt reports no screen, and the count is then 0.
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
    // The path is absolute, so it does not depend on the current directory.
    return QDir(folder).absoluteFilePath(QStringLiteral("trova_cache")).toUtf8().toStdString();
}

} // namespace

Value text(const QString& value) { return Value(value.toUtf8().toStdString()); }

void start(const commons::VersionNumber& version)
{
    setScreenProperties();
    zel::trova::setCacheFile(cacheFilePath(), kCacheLimit);
    zel::trova::setSendApplicationEnd(false);
    // Follows the three settings above so that the library starts with them; sending is switched
    // on only afterwards.
    zel::trova::initialize("Orvane", version, 0, true);
    zel::trova::setSendingEnabled(true);
}

void end(bool started, const FeatureUsage* usage)
{
    Event end("Application end");
    // A null usage adds no feature properties, while a usage full of zeros still adds them all.
    if (usage) {
        end.setProperty("Feature:ProductViewStyle:LastUsed", text(usage->listViewStyle));
        end.setProperty("Feature:InstallAllFullProducts:ClickCount", Value(std::uint64_t(usage->installAllClicks)));
        end.setProperty("Feature:ProductDetailView:OpenCount", Value(std::uint64_t(usage->productDetailViewsOpened)));
        end.setProperty("Feature:UpdatesNotInstalled:Count", Value(std::uint64_t(usage->updatesNotInstalled)));
    }
    // The end event is tracked only after a start, but shutdown runs in either case. It stays last
    // because it writes the cache file, which has to include this event.
    if (started)
        zel::trova::track(std::move(end));
    zel::trova::shutdown();
}

} // namespace zel::cloud::client::trovaSession
