/*
 * Prepares a Quick view for the client's QML and loads it on demand. The constructor fills the
 * backend map with pointers to the view models, sets the context properties and registers the
 * style, the image provider and the fonts, so that all names the views use exist before load()
 * sets the source. load() also starts decoding one large picture in parallel with the build of the
 * views and releases it after the first frame if it was not used.
 */
#include "window/UnconnectedMainWindow.h"

#include "DownloadListModel.h"
#include "views/ViewModels.h"
#include "window/BundledFonts.h"
#include "window/BundledImageProvider.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace zel::cloud::client {

namespace {

// Wraps the address, not a copy, so the object must outlive the map. The class has to be complete
// here for Qt to treat the pointer as one to a QObject.
template <typename T>
QVariant pointer(T& object)
{
    return QVariant::fromValue(&object);
}

} // namespace

// The cast selects the constructor that takes a parent window; a null parent makes this a
// top-level window with an engine of its own.
UnconnectedMainWindow::UnconnectedMainWindow(ViewModels& viewModels, const QUrl& source)
    : QQuickView(static_cast<QWindow*>(nullptr))
    , m_viewModels(&viewModels)
    , m_source(source)
{
    registerContextProperties();
}

// The views go first: bindings still running while they are torn down must find the map.
UnconnectedMainWindow::~UnconnectedMainWindow()
{
    // Members die before the base class, so if the unloading were left to QQuickView, the backend
    // map would already be gone.
    setSource(QUrl());
}

void UnconnectedMainWindow::registerContextProperties()
{
    ViewModels& v = *m_viewModels;
    // Each value keeps its own class, so QML sees its properties, signals and slots.
    m_backend.insert(QStringLiteral("startupError"), pointer(v.startupError));
    m_backend.insert(QStringLiteral("accountCreation"), pointer(v.accountCreation));
    m_backend.insert(QStringLiteral("downloader"), pointer(v.downloader));
    m_backend.insert(QStringLiteral("login"), pointer(v.login));
    m_backend.insert(QStringLiteral("preferences"), pointer(v.preferences));
    m_backend.insert(QStringLiteral("featureToggles"), pointer(v.featureToggles));
    m_backend.insert(QStringLiteral("i18n"), pointer(v.i18n));
    m_backend.insert(QStringLiteral("applicationState"), pointer(v.applicationState));
    // The member is a reference, so the map gets the address of the list model itself, which lies
    // outside the ViewModels object.
    m_backend.insert(QStringLiteral("updatesModel"), pointer(v.updatesModel));
    m_backend.insert(QStringLiteral("fullProductsModel"), pointer(v.fullProductsModel));
    m_backend.insert(QStringLiteral("updatesScan"), pointer(v.updatesScan));
    m_backend.insert(QStringLiteral("fullProductsScan"), pointer(v.fullProductsScan));
    m_backend.insert(QStringLiteral("installedProductsScan"), pointer(v.installedProductsScan));
    m_backend.insert(QStringLiteral("installedProductsModel"), pointer(v.installedProductsModel));
    m_backend.insert(QStringLiteral("about"), pointer(v.about));
    m_backend.insert(QStringLiteral("selfUpdate"), pointer(v.selfUpdate));
    // The key differs from the member's name; QML has to use the key.
    m_backend.insert(QStringLiteral("errorWarningModel"), pointer(v.errorWarning));
    m_backend.insert(QStringLiteral("deployableProductsCheck"), pointer(v.deployableProductsCheck));
    m_backend.insert(QStringLiteral("usageLog"), pointer(v.usageLog));
    m_backend.insert(QStringLiteral("contentInstallation"), pointer(v.contentInstallation));
    m_backend.insert(QStringLiteral("changelog"), pointer(v.changelog));
    m_backend.insert(QStringLiteral("productRelocation"), pointer(v.productRelocation));
    m_backend.insert(QStringLiteral("productBatchRelocation"), pointer(v.productBatchRelocation));
    m_backend.insert(QStringLiteral("welcomePopup"), pointer(v.welcomePopup));

    QQmlContext* context = engine()->rootContext();
    context->setContextProperty(QStringLiteral("backend"), &m_backend);
    context->setContextProperty(QStringLiteral("window"), this);
    // This registration holds for the whole process, not just for this window's engine.
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/ClientStyle.qml")), "com.velmora.client.Style", 1, 0, "ClientStyle");
    // Taken once: a later move to a screen of another scale keeps it.
    context->setContextProperty(QStringLiteral("px"), devicePixelRatio());
    m_images = new BundledImageProvider;
    // The engine takes ownership of the provider; the raw pointer is kept for load().
    engine()->addImageProvider(BundledImageProvider::kName, m_images);
    // Done before any view is loaded, since the views look the faces up by family name.
    registerBundledFonts();
}

void UnconnectedMainWindow::load()
{
    qDebug().noquote() << "Loading main QML file: " << m_source.toString();
    // The old views go before the cache is cleared, so that a repeated load() builds from freshly
    // read QML.
    setSource(QUrl());
    engine()->clearComponentCache();
    // The sign-in backdrop (as the sign-in layout asks for it) is decoded while the views are built;
    // if the first frame came without it, it is dropped.
    m_images->prefetch(QStringLiteral("images/background.png"), QSize(1500, 0));
    // The height of 0 above means in proportion: a picture of 3000x2000 would be decoded at
    // 1500x1000. The handler must know its own connection, which exists only once connect() has
    // returned, so both share it through this pointer.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = connect(
        this, &QQuickWindow::frameSwapped, this,
        [this, firstFrame] {
            // Later frames then no longer trigger the handler. It is queued because frameSwapped
            // can come from the render thread.
            disconnect(*firstFrame);
            // Does nothing if a view has already taken the picture; otherwise it waits for a
            // decode still running and discards the result.
            m_images->dropPrefetched();
        },
        Qt::QueuedConnection);
    // Set last, with the prefetch started and the handler connected.
    setSource(m_source);
}

} // namespace zel::cloud::client
