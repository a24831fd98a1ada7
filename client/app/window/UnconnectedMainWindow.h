#pragma once

#include <QQmlPropertyMap>
#include <QQuickView>
#include <QUrl>

namespace zel::cloud::client {

struct ViewModels;
class BundledImageProvider;

// The Qt Quick view with the "backend" map of every view model, the context properties "window"
// and "px" and the style singleton; it loads nothing until load() is called.
class UnconnectedMainWindow : public QQuickView {
public:
    UnconnectedMainWindow(ViewModels& viewModels, const QUrl& source);
    ~UnconnectedMainWindow() override;

    // The map QML sees as "backend"; the automation keywords read it too.
    QQmlPropertyMap& backend() { return m_backend; }
    QUrl source() const { return m_source; }

protected:
    void load();

private:
    void registerContextProperties();

    ViewModels* m_viewModels;
    QUrl m_source;
    QQmlPropertyMap m_backend;
    BundledImageProvider* m_images = nullptr; // owned by the engine
};

} // namespace zel::cloud::client
