#pragma once

// The suite's fixture: per case a development service with the sample catalogue on free ports,
// the test support's private Secret Service, and the places of the window's items, taken from
// the frame's fixed geometry: the header 40 high, the sidebar 200 wide with entries 32 high,
// the section header 140 high, list rows 40 high plus a 32-pixel progress line.
#include "WindowProgram.h"

#include <testsupport/PrivateSecretService.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zel::cloud::client::test {

inline const char* const kFullProductUpid = "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10"; // Grainfield
inline const char* const kPlayerUpid = "7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e"; // Lowtide Player

// Where the welcome screen's button shows while the window sits at its saved place.
inline const QPoint kStartUpdateButton(254, 442);
inline const QColor kButtonBlue("#3e8cbb");
// The signed-in frame's header, left of its logo text.
inline const QPoint kHeader(8, 30);
inline const QColor kHeaderColour("#2a2c2e");

// The sidebar's entries, top to bottom, and the section index each shows.
enum class Section {
    NotInstalled = 0,
    Updates = 1,
    Installed = 2
};
inline int sectionIndex(Section section) { return 2 - int(section); }
inline const char* modelOf(Section section)
{
    return section == Section::NotInstalled ? "fullProductsModel"
        : section == Section::Updates       ? "updatesModel"
                                            : "installedProductsModel";
}
// Below the header, 16 pixels and the 24-pixel caption down, 32 high each.
inline QPoint sidebarEntry(Section section) { return QPoint(100, 40 + 16 + 24 + 32 * int(section) + 16); }

// A list row's progress line shows for these statuses (6 only for a download).
inline bool showsProgressLine(int status)
{
    return (status >= 1 && status <= 4) || (status >= 6 && status <= 9) || (status >= 16 && status <= 19)
        || (status >= 21 && status <= 24);
}

class WindowSuite : public ::testing::Test {
protected:
    WindowSuite()
    {
        static int argc = 1;
        static char name[] = "gui_end_to_end_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        startService();
    }

    // The service, or a new one in its place with the file server's bytes per second limited.
    void startService(std::uint64_t filesRateLimit = 0)
    {
        zel::devservice::DevService::Options options;
        options.filesRateLimit = filesRateLimit;
        startService(options);
    }
    void startService(zel::devservice::DevService::Options options)
    {
        options.dataFile = ORVANE_DEVSERVICE_DATA;
        service.reset();
        service = std::make_unique<zel::devservice::DevService>(options);
        service->start();
    }

    static void setStoredValue(const QString& key, const QVariant& value)
    {
        QSettings store(QDir(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME"))).filePath("Velmora/Orvane.conf"),
            QSettings::IniFormat);
        store.setValue(key, value);
    }

    // A machine whose welcome screen was dismissed on an earlier start: the program, signed in
    // through its form, showing the signed-in frame with the service's products.
    std::unique_ptr<WindowProgram> signedInClient()
    {
        setStoredValue("HideWelcomeScreen", true);
        auto client = std::make_unique<WindowProgram>(*service);
        if (!client->ready())
            return fail(*client, "the window did not come up");
        if (!client->waitForValue("qmlLoginFormTxtUsername.visible", true))
            return fail(*client, "no sign-in form");
        client->signIn(kDemoUser, kDemoPassword);
        if (!client->waitForValue("login.authenticationState", 2) || !client->waitForColour(kHeader, kHeaderColour))
            return fail(*client, "not signed in");
        if (!client->waitForRow("fullProductsModel", kFullProductName) || !client->waitForRow("fullProductsModel", kPlayerName))
            return fail(*client, "the products were not listed");
        return client;
    }

    std::unique_ptr<WindowProgram> fail(WindowProgram& client, const char* what)
    {
        ADD_FAILURE() << what << "\n"
                      << client.log().toStdString();
        return nullptr;
    }

    void show(WindowProgram& client, Section section)
    {
        client.click(sidebarEntry(section));
        EXPECT_TRUE(client.waitForValue("qmlSectionsTab.currentIndex", sectionIndex(section)));
    }

    // The section header's style toggle, 30 pixels in and 12 above its bottom: cards, then list.
    void chooseStyle(WindowProgram& client, bool list)
    {
        client.click(QPoint(200 + 30 + 14 + (list ? 34 : 0), 40 + 140 - 12 - 14));
        EXPECT_TRUE(client.waitForValue("preferences.listViewStyle", list ? 1 : 0));
    }

    // The list's area: right of the sidebar with 20 pixels each side, below the section header.
    static int listLeft() { return 200 + 20; }
    static int listWidth(WindowProgram& client) { return client.geometry().width() - 200 - 40; }
    // The top of a row in the list, from the rows above it and their progress lines.
    static int rowTop(WindowProgram& client, Section section, const QString& name)
    {
        int top = 40 + 140;
        for (const WindowProgram::Row& row : client.rows(modelOf(section))) {
            if (row.name == name)
                return top;
            top += 40 + (showsProgressLine(row.status) ? 32 : 0);
        }
        ADD_FAILURE() << "no row " << name.toStdString() << " in " << modelOf(section);
        return top;
    }
    // The action button, 100 wide, its left edge 105 pixels from the row's right edge.
    static QPoint actionButton(WindowProgram& client, Section section, const QString& name)
    {
        return QPoint(listLeft() + listWidth(client) - 55, rowTop(client, section, name) + 20);
    }
    // The row's image (65 x 32, 10 pixels in) and its name (12 pixels right of the image).
    static QPoint rowImage(WindowProgram& client, Section section, const QString& name)
    {
        return QPoint(listLeft() + 10 + 32, rowTop(client, section, name) + 20);
    }
    static QPoint rowName(WindowProgram& client, Section section, const QString& name)
    {
        return QPoint(listLeft() + 10 + 65 + 12 + 20, rowTop(client, section, name) + 20);
    }
    // The first-installation dialog, 480 x 354 in the window's centre: its CONFIRM button 108 x 40,
    // 30 from the right and 20 from the bottom.
    static QPoint firstInstallationConfirm(WindowProgram& client)
    {
        const QRect window = client.geometry();
        return QPoint(window.width() / 2 + 240 - 30 - 54, window.height() / 2 + 177 - 20 - 20);
    }
    // The header's refresh and account buttons, right of the window.
    static QPoint refreshButton(WindowProgram& client) { return QPoint(client.geometry().width() - 106, 20); }
    static QPoint accountButton(WindowProgram& client) { return QPoint(client.geometry().width() - 63, 20); }

    // What a row's progress line draws: its 4-pixel bar 22 pixels down the line, filled in blue
    // from the left, up to 20 pixels before the action button.
    static int barFill(const QImage& screen, WindowProgram& client, Section section, const QString& name)
    {
        const QRect window = client.geometry();
        const int y = window.y() + rowTop(client, section, name) + 40 + 24;
        const int left = window.x() + listLeft() + 10;
        const int right = window.x() + listLeft() + listWidth(client) - 105 - 20;
        int filled = 0;
        for (int x = left; x < right; ++x) {
            const QColor seen = screen.pixelColor(x, y);
            if (std::abs(seen.red() - 0x3e) < 30 && std::abs(seen.green() - 0x8c) < 30 && std::abs(seen.blue() - 0xbb) < 30)
                ++filled;
        }
        return filled;
    }
    // The progress line's texts: the status text under the image, the bytes under the name.
    static QRect statusTextArea(WindowProgram& client, Section section, const QString& name)
    {
        return QRect(client.geometry().topLeft() + QPoint(listLeft() + 10, rowTop(client, section, name) + 40 + 2),
            QSize(75, 16));
    }
    static QRect progressTextArea(WindowProgram& client, Section section, const QString& name)
    {
        return QRect(client.geometry().topLeft() + QPoint(listLeft() + 10 + 65 + 12, rowTop(client, section, name) + 40 + 2),
            QSize(250, 16));
    }
    // Whether an area of the screen holds any text (a pixel well darker than the background).
    static bool hasInk(const QImage& screen, const QRect& area)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(screen.pixel(x, y)) < 170)
                    return true;
        return false;
    }

    // The grid's columns and cell width for its width; cells are 24 pixels higher than wide.
    static std::pair<int, int> gridDimensions(int width)
    {
        if (width < 800)
            return {3, width / 3 - 5};
        if (width <= 1100)
            return {4, width / 4 - 5};
        if (width <= 1400)
            return {5, width / 5 - 5};
        if (width <= 1800)
            return {6, width / 6};
        return {7, width / 7};
    }
    static QRect cardCell(WindowProgram& client, int index)
    {
        const auto [columns, cellWidth] = gridDimensions(listWidth(client));
        return QRect(listLeft() + (index % columns) * cellWidth, 40 + 140 + (index / columns) * (cellWidth + 24),
            cellWidth, cellWidth + 24);
    }
    // A card's image: 12 pixels narrower than its cell, 0.51 times as high as wide, shifted 6
    // pixels per column in grids of up to five columns.
    static QRect cardImage(WindowProgram& client, int index)
    {
        const int columns = gridDimensions(listWidth(client)).first;
        const QRect cell = cardCell(client, index);
        const int width = cell.width() - 12;
        const int margin = columns <= 5 ? 6 * (index % columns) : 0;
        return QRect(cell.left() + margin, cell.top(), width, qRound(width * 0.51));
    }
    // A card's action button, 8 pixels into the image's width, 4 above the cell's bottom, 32 high.
    static QPoint cardActionButton(WindowProgram& client, int index)
    {
        return QPoint(cardImage(client, index).left() + 8 + 16, cardCell(client, index).bottom() - 4 - 16);
    }
    static int cardIndex(WindowProgram& client, Section section, const QString& name)
    {
        const auto rows = client.rows(modelOf(section));
        for (int index = 0; index < rows.size(); ++index)
            if (rows[index].name == name)
                return index;
        ADD_FAILURE() << "no card " << name.toStdString();
        return 0;
    }

    // The section header's bulk action (INSTALL ALL, UPDATE ALL), 30 pixels from the right, 44 down.
    static QPoint bulkAction(WindowProgram& client) { return QPoint(client.geometry().width() - 30 - 50, 40 + 44 + 16); }
    // A row's start/stop control on its progress line, under the action button: pause or resume, then cancel.
    static QPoint pauseResume(WindowProgram& client, Section section, const QString& name)
    {
        return QPoint(listLeft() + listWidth(client) - 105 + 6, rowTop(client, section, name) + 40 + 8);
    }
    static QPoint cancelDownload(WindowProgram& client, Section section, const QString& name)
    {
        return pauseResume(client, section, name) + QPoint(20, 0);
    }
    // CONFIRM in the first-installation dialog when it shows.
    void confirmFirstInstallation(WindowProgram& client)
    {
        ASSERT_TRUE(client.waitForValue("qmlFirstInstallationDialog.visible", true));
        client.click(firstInstallationConfirm(client));
        EXPECT_TRUE(client.waitForValue("qmlFirstInstallationDialog.visible", false));
    }

    // The name a model lists the product under.
    static QString nameOf(WindowProgram& client, Section section, const QString& upid)
    {
        for (const WindowProgram::Row& row : client.rows(modelOf(section)))
            if (row.upid == upid)
                return row.name;
        return {};
    }

    // A user's installation of a product from its "Not installed" row: INSTALL, and CONFIRM in
    // the first-installation dialog when it asks; waits until the row shows it installed (9).
    void installFromRow(WindowProgram& client, const QString& name)
    {
        show(client, Section::NotInstalled);
        client.click(actionButton(client, Section::NotInstalled, name));
        waitUntil([&] {
            const auto row = client.row("fullProductsModel", name);
            return client.value("qmlFirstInstallationDialog.visible").toBool() || (row && row->status != 0);
        });
        if (client.value("qmlFirstInstallationDialog.visible").toBool()) {
            client.click(firstInstallationConfirm(client));
            EXPECT_TRUE(client.waitForValue("qmlFirstInstallationDialog.visible", false));
        }
        EXPECT_TRUE(client.waitForRow("fullProductsModel", name, 9)) << client.describe("fullProductsModel");
    }

    // Whether the screen shows a progress line's bar track under the row.
    static bool showsBarTrack(const QImage& screen, WindowProgram& client, Section section, const QString& name)
    {
        const QRect window = client.geometry();
        const int y = window.y() + rowTop(client, section, name) + 40 + 24;
        const QColor seen = screen.pixelColor(window.x() + listLeft() + listWidth(client) - 105 - 30, y);
        return std::abs(seen.red() - 0xe6) < 8 && std::abs(seen.green() - 0xe6) < 8;
    }

    // The user menu under the account button: its left edge 257 pixels from the window's right
    // edge (it shows the e-mail address); 10 pixels in, the 44-pixel name line, a rule, then its
    // 36-pixel entries: Preferences, Log Out.
    static QPoint userMenuLogOut(WindowProgram& client)
    {
        return QPoint(client.geometry().width() - 257 + 120, 40 + 10 + 44 + 1 + 36 + 18);
    }

    void expectNoFaults(WindowProgram& client) { EXPECT_EQ(client.faults().join('\n').toStdString(), ""); }

    zel::test::PrivateSecretService secrets;
    std::unique_ptr<zel::devservice::DevService> service;
};

} // namespace zel::cloud::client::test
