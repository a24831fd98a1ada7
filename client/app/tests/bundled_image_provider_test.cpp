// The provider of the bundle's pictures: the sizes it decodes at, the paths it refuses, a picture
// decoded ahead on a thread of its own, and that reading a picture loads no image-format plugin
// (a plain read of the same file loads them all).
#include "window/BundledImageProvider.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QQuickTextureFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace zel::cloud::client;

namespace {

bool imageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

class BundledImageProviderTest : public ::testing::Test {
protected:
    BundledImageProviderTest()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bundled_image_provider_test";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }

    std::unique_ptr<QGuiApplication> application;
    BundledImageProvider provider;
};

TEST_F(BundledImageProviderTest, DecodesAtTheSizeAskedForTheMissingSideInProportion)
{
    struct Case {
        QSize requested, decoded;
    };
    const Case cases[] = {
        {QSize(), QSize(1500, 938)},
        {QSize(1500, 0), QSize(1500, 938)},
        {QSize(750, 0), QSize(750, 469)},
        {QSize(0, 469), QSize(750, 469)},
        {QSize(100, 50), QSize(100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.requested.width()).arg(c.requested.height()).toStdString());
        QSize natural;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(QStringLiteral("images/background.png"), &natural, c.requested));
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(natural, QSize(1500, 938));
        EXPECT_EQ(factory->textureSize(), c.decoded);
        const QImage picture = factory->image();
        EXPECT_EQ(picture.size(), c.decoded);
        EXPECT_FALSE(picture.hasAlphaChannel());
        // Asked again, it is still there.
        EXPECT_EQ(factory->image().size(), c.decoded);
    }
}

TEST_F(BundledImageProviderTest, NamesOnlyPicturesUnderTheResourceRoot)
{
    const char* const refused[] = {"", "../images/background.png", "images/../../images/background.png",
        "/images/background.png", "images/none.png", "txt/team.txt", "images"};
    for (const char* id : refused) {
        SCOPED_TRACE(id);
        QSize natural(-7, -7);
        std::unique_ptr<QQuickTextureFactory> factory(provider.requestTexture(QString::fromLatin1(id), &natural, {}));
        EXPECT_EQ(factory, nullptr);
        EXPECT_EQ(natural, QSize(-7, -7));
    }
}

// A picture decoded ahead is the one a request gets, at the size the request asks for, whatever
// the request's order with the decode; a request of another picture or size, or after a drop, is
// served as without the decode ahead.
TEST_F(BundledImageProviderTest, APictureDecodedAheadServesTheRequestOfItsPictureAndSize)
{
    const QString backdrop = QStringLiteral("images/background.png");
    // Read as the provider reads it, so that no image-format plugin is loaded.
    QImageReader reader(QStringLiteral(":/images/background.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(whole.isNull());
    struct Case {
        const char* name;
        QString prefetched;
        QSize prefetchedSize;
        bool dropped;
        QString requested;
        QSize requestedSize, natural, decoded;
    };
    const Case cases[] = {
        {"same picture and size", backdrop, QSize(1500, 0), false, backdrop, QSize(1500, -1), QSize(1500, 938),
            QSize(1500, 938)},
        {"same picture, other size", backdrop, QSize(1500, 0), false, backdrop, QSize(750, 0), QSize(1500, 938),
            QSize(750, 469)},
        {"dropped", backdrop, QSize(1500, 0), true, backdrop, QSize(1500, 0), QSize(1500, 938), QSize(1500, 938)},
        {"other picture", backdrop, QSize(1500, 0), false, QStringLiteral("images/dots.png"), QSize(), QSize(4, 2),
            QSize(4, 2)},
        {"refused path ahead", QStringLiteral("../images/background.png"), QSize(), false, backdrop, QSize(),
            QSize(1500, 938), QSize(1500, 938)},
        {"missing picture ahead", QStringLiteral("images/none.png"), QSize(), false, QStringLiteral("images/none.png"),
            QSize(), QSize(-7, -7), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundledImageProvider ahead;
        ahead.prefetch(c.prefetched, c.prefetchedSize);
        if (c.dropped)
            ahead.dropPrefetched();
        // Asked twice: the second request finds nothing decoded ahead and decodes it itself.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            QSize natural(-7, -7);
            std::unique_ptr<QQuickTextureFactory> factory(ahead.requestTexture(c.requested, &natural, c.requestedSize));
            EXPECT_EQ(natural, c.natural);
            if (!c.decoded.isValid()) {
                EXPECT_EQ(factory, nullptr);
                continue;
            }
            ASSERT_NE(factory, nullptr);
            EXPECT_EQ(factory->textureSize(), c.decoded);
            const QImage picture = factory->image();
            EXPECT_EQ(picture.size(), c.decoded);
            if (c.requested == backdrop && c.decoded == whole.size()) {
                EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), whole);
            }
        }
    }
}

// A provider that goes while its decode ahead still runs waits for it.
TEST_F(BundledImageProviderTest, GoesWhileDecodingAhead)
{
    for (int i = 0; i < 3; ++i) {
        BundledImageProvider ahead;
        ahead.prefetch(QStringLiteral("images/background.png"), QSize(1500, 0));
    }
}

TEST_F(BundledImageProviderTest, ReadsWithoutLoadingAnImageFormatPlugin)
{
    ASSERT_FALSE(imageFormatPluginLoaded());
    std::unique_ptr<QQuickTextureFactory> factory(
        provider.requestTexture(QStringLiteral("images/background.png"), nullptr, {}));
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(factory->image().isNull());
    EXPECT_FALSE(imageFormatPluginLoaded());
    // The plain way, format found by asking the plugins, loads them: the check above sees it.
    EXPECT_FALSE(QImageReader(QStringLiteral(":/images/background.png")).read().isNull());
    EXPECT_TRUE(imageFormatPluginLoaded());
}

} // namespace
