// The service's pictures in the rows and the cards: what the window draws in a product's image
// area is the picture the service serves for it, cropped to fill the area, not the fallback.
#include "WindowSuite.h"

#include <QProcess>

using namespace zel::cloud::client::test;

namespace {

// The picture at a URL of the service, fetched as the client does, over loopback.
QImage served(const QString& url)
{
    ChildProcess curl;
    curl.start("curl", {"--silent", "--fail", url});
    curl.waitForFinished(kStepMs);
    QImage image;
    image.loadFromData(curl.readAllStandardOutput());
    return image;
}

// The mean difference per channel between the picture, cropped to fill the area, and the screen there.
double difference(const QImage& picture, const QImage& screen, const QRect& area)
{
    const QImage filled = picture.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage expected = filled.copy((filled.width() - area.width()) / 2, (filled.height() - area.height()) / 2,
        area.width(), area.height());
    double total = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QColor a = expected.pixelColor(x, y);
            const QColor b = screen.pixelColor(area.x() + x, area.y() + y);
            total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    return total / (3.0 * area.width() * area.height());
}

} // namespace

TEST_F(WindowSuite, RowsAndCardsShowTheServicesPictures)
{
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    const QString base = QString::fromStdString(service->baseUrl());
    // Pictures are drawn once loaded: wait until each area shows its picture.
    auto showsPicture = [&](const QString& url, const QRect& inWindow, double* seen) {
        const QImage picture = served(url.startsWith("http") ? url : base + url);
        if (picture.isNull())
            return false;
        *seen = difference(picture, client->screen(), inWindow.translated(client->geometry().topLeft()));
        return *seen < 20;
    };

    chooseStyle(*client, true);
    for (const char* name : {kFullProductName, kPlayerName}) {
        SCOPED_TRACE(name);
        const auto row = client->row("fullProductsModel", name);
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->listIcon.isEmpty());
        // The image area, 65 x 32, 10 pixels into the row and centred in its 40-pixel line.
        const QRect area(listLeft() + 10, rowTop(*client, Section::NotInstalled, name) + 4, 65, 32);
        double seen = 0;
        EXPECT_TRUE(waitUntil([&] { return showsPicture(row->listIcon, area.adjusted(1, 1, -1, -1), &seen); }))
            << "mean difference " << seen << " from " << row->listIcon.toStdString();
    }
    client->screenshot("k-rows");

    chooseStyle(*client, false);
    const QList<WindowProgram::Row> cards = client->rows("fullProductsModel");
    for (int index = 0; index < cards.size(); ++index) {
        SCOPED_TRACE(cards[index].name.toStdString());
        ASSERT_FALSE(cards[index].cardIcon.isEmpty());
        const QRect area = cardImage(*client, index);
        double seen = 0;
        EXPECT_TRUE(waitUntil([&] { return showsPicture(cards[index].cardIcon, area.adjusted(2, 2, -2, -2), &seen); }))
            << "mean difference " << seen << " from " << cards[index].cardIcon.toStdString();
    }
    client->screenshot("k-cards");
    expectNoFaults(*client);
}
