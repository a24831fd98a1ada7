// The product detail panel from a row's name: the panel of an installed and of a not-installed
// product, in the product's own header colour, with its version, its description rows and, for
// the installed one, the main button with the row's own text.
#include "WindowSuite.h"

using namespace zel::cloud::client::test;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 16)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

// The horizontal extent of the pixels in the area that the test picks out as ink.
std::pair<int, int> inkExtent(const QImage& screen, const QRect& area, const std::function<bool(const QColor&)>& ink)
{
    int left = INT_MAX, right = INT_MIN;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ink(screen.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

class DetailPanel : public WindowSuite {
protected:
    // The panel, 400 wide at the window's right edge once it has slid in: its 56-pixel header
    // strip in the product's colour, then the 56-pixel version line, the tabs (36) and the tab.
    bool waitForPanel(WindowProgram& client, const QColor& headerColour)
    {
        const int width = client.geometry().width();
        return waitUntil([&] {
            const QImage screen = client.screen();
            const QPoint origin = client.geometry().topLeft();
            // Beside the images in the strip: above the logo (3 pixels down) and in the right corner.
            return near(screen.pixelColor(origin + QPoint(width - 400 + 120, 1)), headerColour)
                && near(screen.pixelColor(origin + QPoint(width - 6, 4)), headerColour)
                && !near(screen.pixelColor(origin + QPoint(width - 403, 4)), headerColour);
        });
    }
    QRect panelArea(WindowProgram& client, int top, int height)
    {
        return QRect(client.geometry().topLeft() + QPoint(client.geometry().width() - 400 + 20, top), QSize(360, height));
    }
    // The value of the description tab's row on the line, right of its caption ("Vendor:").
    QRect vendorValue(WindowProgram& client, int line)
    {
        return panelArea(client, 56 + 56 + 36 + 10 + 22 * line, 20).adjusted(60, 0, 0, 0);
    }
    void closePanel(WindowProgram& client, const QColor& headerColour)
    {
        // A click on the veil closes it.
        client.click(QPoint(100, 400));
        const int width = client.geometry().width();
        EXPECT_TRUE(waitUntil([&] {
            return !near(client.screen().pixelColor(client.geometry().topLeft() + QPoint(width - 6, 4)), headerColour);
        }));
    }
};

TEST_F(DetailPanel, ShowsTheProductsVersionVendorDescriptionAndTheRowsActionForInstalledAndNotInstalledProducts)
{
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);

    // A not-installed product: version, the size row, vendor and description; no main button.
    const auto player = client->row("fullProductsModel", kPlayerName);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->vendor.isEmpty());
    EXPECT_FALSE(player->descriptionShort.isEmpty());
    client->click(rowName(*client, Section::NotInstalled, kPlayerName));
    const QColor playerColour("#0b2d4a");
    ASSERT_TRUE(waitForPanel(*client, playerColour)) << client->log().toStdString();
    QImage screen = client->screenshot("e-panel-not-installed");
    EXPECT_TRUE(hasInk(screen, panelArea(*client, 56 + 8, 40))) << "no version";
    // The description tab: the size row, the vendor row, then the description, 20 pixels each at least.
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(hasInk(screen, panelArea(*client, 56 + 56 + 36 + 10 + 22 * line, 20))) << "line " << line;
    EXPECT_TRUE(hasInk(screen, vendorValue(*client, 1))) << "no vendor";
    const int width = client->geometry().width();
    // Inside the main button's box, 20 pixels from the panel's right edge, above its text.
    const QPoint buttonPlace = client->geometry().topLeft() + QPoint(width - 23, 56 + 28 - 10);
    EXPECT_TRUE(near(screen.pixelColor(buttonPlace), Qt::white)) << "a main button outside the installed section";
    closePanel(*client, playerColour);

    // An installed product: its panel's main button shows the row's own text.
    installFromRow(*client, kFullProductName);
    const QString upid = QString::fromLatin1(kFullProductUpid);
    ASSERT_TRUE(waitUntil([&] { return !nameOf(*client, Section::Installed, upid).isEmpty(); }));
    const QString installed = nameOf(*client, Section::Installed, upid);
    show(*client, Section::Installed);
    // The row's button, with the pointer away from it: the ink of its glyph and text.
    client->moveTo(QPoint(100, 500));
    const QPoint button = actionButton(*client, Section::Installed, installed);
    const QRect rowButton(client->geometry().topLeft() + button - QPoint(50, 12), QSize(100, 24));
    ASSERT_TRUE(waitUntil([&] { return hasInk(client->screen(), rowButton); }));
    const auto rowInk = inkExtent(client->screen(), rowButton, [](const QColor& c) { return qGray(c.rgb()) < 200; });

    client->click(rowName(*client, Section::Installed, installed));
    const QColor grainfieldColour("#5a2e0c");
    const bool shown = waitForPanel(*client, grainfieldColour);
    screen = client->screenshot("e-panel-installed");
    ASSERT_TRUE(shown) << client->describe("installedProductsModel");
    EXPECT_TRUE(hasInk(screen, panelArea(*client, 56 + 8, 40))) << "no version";
    // The main button: a box of the header colour right in the version line, its glyph and text
    // in white, as wide as the row's (its glyph is 2 pixels larger).
    EXPECT_TRUE(near(screen.pixelColor(buttonPlace), grainfieldColour)) << "no main button";
    int boxLeft = buttonPlace.x();
    while (boxLeft > buttonPlace.x() - 300 && near(screen.pixelColor(boxLeft - 1, buttonPlace.y()), grainfieldColour))
        --boxLeft;
    const QRect mainButton(QPoint(boxLeft, buttonPlace.y() + 2), QPoint(buttonPlace.x(), buttonPlace.y() + 18));
    const auto panelInk = inkExtent(screen, mainButton, [](const QColor& c) { return qGray(c.rgb()) > 200; });
    EXPECT_NEAR(panelInk.second - panelInk.first, rowInk.second - rowInk.first, 6)
        << "the main button's text is not the row's";
    for (int line = 0; line < 2; ++line)
        EXPECT_TRUE(hasInk(screen, panelArea(*client, 56 + 56 + 36 + 10 + 22 * line, 20))) << "line " << line;
    EXPECT_TRUE(hasInk(screen, vendorValue(*client, 0))) << "no vendor";
    closePanel(*client, grainfieldColour);
    expectNoFaults(*client);
}
