// The faces of the resources: registered once from data stored as it is, under the families the
// views name, and drawn by the window (the icon font is installed nowhere else).
#include "WindowHarness.h"
#include "window/BundledFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QResource>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

using BundledFontsTest = WindowTest;

} // namespace

TEST_F(BundledFontsTest, TheViewsNameTheFamiliesOfTheFacesRegisteredFromTheResources)
{
    MainWindow& window = open();
    const QStringList families = registerBundledFonts();
    EXPECT_EQ(families, QStringList({"Roboto", "Roboto", "Roboto", "Roboto", "Roboto", "zelIconFont"}));
    EXPECT_EQ(registerBundledFonts(), families); // once: a second window registers nothing again
    for (const QString& path : bundledFontPaths()) {
        const QResource face(path);
        EXPECT_TRUE(face.isValid()) << path.toStdString();
        EXPECT_EQ(face.compressionAlgorithm(), QResource::NoCompression) << path.toStdString();
    }

    // In the order of the faces: regular, bold, light, medium, black, the icon font.
    QQmlComponent names(window.engine());
    names.setData("import QtQuick 2.7\nimport com.velmora.client.Style 1.0\nQtObject {\n"
                  "    readonly property var names: [ClientStyle.fonts.regular.name, ClientStyle.fonts.bold.name,\n"
                  "        ClientStyle.fonts.light.name, ClientStyle.fonts.medium.name, ClientStyle.fonts.black.name,\n"
                  "        ClientStyle.fonts.zelIconFont.name]\n}",
        QUrl());
    std::unique_ptr<QObject> style(names.create());
    ASSERT_NE(style, nullptr) << names.errorString().toStdString();
    EXPECT_EQ(style->property("names").toStringList(), families);

    const QFont icons(QStringLiteral("zelIconFont"));
    EXPECT_EQ(QFontInfo(icons).family(), "zelIconFont");
    EXPECT_TRUE(QRawFont::fromFont(icons).supportsCharacter(QLatin1Char('n'))); // the check mark
    const QStringList styles = QFontDatabase().styles(QStringLiteral("Roboto"));
    for (const char* weight : {"Regular", "Bold", "Light", "Medium", "Black"})
        EXPECT_TRUE(styles.contains(QLatin1String(weight))) << weight;
}
