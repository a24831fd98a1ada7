// The product views' JavaScript helpers, run through the QML engine from the client's resources.
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class ViewFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQml 2.2
import "qrc:/ui/js/Conversion.js" as Conversion
import "qrc:/js/AvailableProducts.js" as AvailableProducts
QtObject {
    function conversion(name, args) { return Conversion[name].apply(null, args) }
    function products(name, args) { return AvailableProducts[name].apply(null, args) }
}
)",
            QUrl());
        object.reset(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
    }

    QVariant call(const char* function, const char* name, const QVariantList& args)
    {
        QVariant result;
        QMetaObject::invokeMethod(object.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, name),
            Q_ARG(QVariant, QVariant(args)));
        return result;
    }
    QString conversion(const char* name, const QVariantList& args) { return call("conversion", name, args).toString(); }

    int argc = 1;
    char programName[16] = "views";
    char* argv[1] = {programName};
    QCoreApplication application{argc, argv};
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
};

} // namespace

TEST_F(ViewFunctions, FormatBytes)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 Bytes"}, {1024, "1024 Bytes"}, {1025, "2 kB"}, {1536.0 * 1024 * 1024, "1.50 GB"},
        {5.0 * 1024 * 1024 + 1, "6 MB"}, {std::pow(2.0, 90), "1024.00 YB"}, {std::pow(2.0, 100), "1048576.00 YB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(conversion("formatBytes", {bytes}), text) << bytes;
}

TEST_F(ViewFunctions, FormatSecondsAndProgressText)
{
    const std::pair<int, const char*> seconds[] = {{7500, "2 hours 5 minutes"}, {3660, "1 hour 1 minute"}, {1, "1 second"},
        {0, "0 seconds"}, {59, "59 seconds"}, {60, "1 minute"}, {125, "2 minutes"}, {-1, "?"}};
    for (const auto& [value, text] : seconds)
        EXPECT_EQ(conversion("formatSeconds", {value}), text) << value;
    EXPECT_EQ(conversion("progressText", {0, 2048, 2048}), "Starting");
    EXPECT_EQ(conversion("progressText", {0, 1024, 4096}), "3 kB of 4 kB ");
    EXPECT_EQ(conversion("progressText", {-3, 1024, 4096}), "3 kB of 4 kB ");
    EXPECT_EQ(conversion("progressText", {90, 1024, 4096}), QString::fromUtf8("1 minute remaining – 3 kB of 4 kB "));
}

TEST_F(ViewFunctions, UrlsImagesAndInitials)
{
    EXPECT_EQ(conversion("urlToString", {"file:///home/u/My%20Music"}), "/home/u/My Music");
    EXPECT_EQ(conversion("urlToString", {"file:///C:/Music"}), "/C:/Music");
    EXPECT_EQ(conversion("urlToString", {"/already/a/path"}), "/already/a/path");
    EXPECT_EQ(conversion("urlToString", {"file:///bad%E0escape"}), "/bad%E0escape") << "kept when it does not decode";

    EXPECT_EQ(conversion("imageForPixelRatio", {2, "low.png", "high.png", "fallback.png"}), "high.png");
    EXPECT_EQ(conversion("imageForPixelRatio", {1, "low.png", "high.png", "fallback.png"}), "low.png");
    EXPECT_EQ(conversion("imageForPixelRatio", {2, "low.png", "", "fallback.png"}), "low.png");
    EXPECT_EQ(conversion("imageForPixelRatio", {2, "", "", "fallback.png"}), "fallback.png");
    EXPECT_EQ(conversion("imageForPixelRatio", {1, "", "", ""}), "qrc:/images/VB_artwork.png");

    EXPECT_EQ(conversion("firstLettersOfProductName", {"Keystone Grand Piano Deluxe"}), "KGP");
    EXPECT_EQ(conversion("firstLettersOfProductName", {"  lowtide  "}), "l");
    EXPECT_EQ(conversion("firstLettersOfProductName", {""}), "");
}

TEST_F(ViewFunctions, GridAndSizes)
{
    const struct {
        int width, columns, cell;
    } grids[] = {{799, 3, 261}, {800, 4, 195}, {1100, 4, 270}, {1101, 5, 215}, {1400, 5, 275}, {1401, 6, 233},
        {1800, 6, 300}, {1801, 7, 257}, {6, 3, 1}, {-50, 3, 1}};
    for (const auto& g : grids) {
        const QVariantMap grid = call("products", "gridDimensions", {g.width}).toMap();
        EXPECT_EQ(grid.value("columns").toInt(), g.columns) << g.width;
        EXPECT_EQ(grid.value("cellWidth").toInt(), g.cell) << g.width;
    }
    EXPECT_EQ(call("products", "cardImageLeftMargin", {4, 6}).toInt(), 12);
    EXPECT_EQ(call("products", "cardImageLeftMargin", {6, 6}).toInt(), 0);

    const struct {
        double size;
        bool artifact;
        const char* section;
        const char* hover;
        bool visible;
    } sizes[] = {
        {1000, true, "fullProducts", "FULL VERSION", true},
        {1000, false, "fullProducts", "ADD LIBRARY", false},
        {0, true, "updates", "UPDATE", false},
        {1000, true, "installedProducts", "REINSTALL", true},
        {1000, true, "installedProducts", "REPAIR", true},
        {1000, true, "installedProducts", "INSTALLED", false},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(call("products", "isDownloadSizeVisible", {s.size, s.artifact, s.section, s.hover}).toBool(), s.visible)
            << s.section << " " << s.hover;
    EXPECT_FALSE(call("products", "isReinstallFromInstalledProducts", {"updates", "REINSTALL"}).toBool());
}
