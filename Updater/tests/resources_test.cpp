// What the build puts into the updater's resources: the view stored zlib-compressed and fonts
// that hold what the view draws with them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>

namespace {

TEST(UpshiftResources, HoldTheCompressedViewAndItsFonts)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "resources";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    const QResource view(":/main.qml");
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.compressionAlgorithm(), QResource::ZlibCompression);

    for (const char* face : {"Regular", "Bold", "Black", "Light", "Medium"}) {
        const QRawFont font(QStringLiteral(":/Roboto-%1.ttf").arg(face), 12);
        ASSERT_TRUE(font.isValid()) << face;
        EXPECT_EQ(font.familyName(), "Roboto") << face;
        EXPECT_TRUE(font.supportsCharacter(QChar('R'))) << face;
    }
    const QRawFont icons(QStringLiteral(":/UpshiftIcons.ttf"), 11);
    ASSERT_TRUE(icons.isValid());
    EXPECT_TRUE(icons.supportsCharacter(QChar(0xE805))); // the retry symbol
    const QVector<quint32> glyph = icons.glyphIndexesForString(QString(QChar(0xE805)));
    ASSERT_EQ(glyph.size(), 1);
    EXPECT_FALSE(icons.pathForGlyph(glyph[0]).isEmpty()); // a drawn symbol, not an empty box
}

} // namespace
