// The provider of the bundle's pictures: the sizes it decodes at, the paths it refuses, and that
// reading a picture loads no image-format plugin (a plain read of the same file loads them all).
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
