// Re-installing from the "Installed" row's menu: a product installed before the client started
// is installed again; one installed in this run is refused with the orchestrator's text.
#include "WindowSuite.h"

using namespace zel::cloud::client::test;

namespace {

// The re-install menu of a list row: a box 200 wide under the row's action button, aligned to its
// right edge, 8 pixels below it; its entries sit in a line below its text and a rule. The entry's
// place is the first line of ink below the rule.
std::optional<QPoint> menuEntry(WindowProgram& client, const QPoint& boxTopLeft, int entry)
{
    const QImage screen = client.screen();
    const QPoint origin = client.geometry().topLeft();
    auto rule = [&](int y) {
        for (int x = boxTopLeft.x() + 12; x < boxTopLeft.x() + 188; x += 4) {
            const QColor seen = screen.pixelColor(origin + QPoint(x, y));
            if (std::abs(seen.red() - 0xe6) > 10 || std::abs(seen.blue() - 0xe6) > 10)
                return false;
        }
        return true;
    };
    bool belowRule = false;
    for (int y = boxTopLeft.y() + 10; y < boxTopLeft.y() + 200; ++y) {
        if (!belowRule) {
            belowRule = rule(y);
            continue;
        }
        for (int x = boxTopLeft.x() + 10; x < boxTopLeft.x() + 190; ++x)
            if (qGray(screen.pixel(origin + QPoint(x, y))) < 170)
                return QPoint(boxTopLeft.x() + 10 + 30 + entry * 100, y + 5);
    }
    return std::nullopt;
}

} // namespace

class Reinstall : public WindowSuite {
protected:
    QPoint menuBox(WindowProgram& client, const QString& name)
    {
        return QPoint(listLeft() + listWidth(client) - 205, rowTop(client, Section::Installed, name) + 4 + 32 + 8);
    }
    void chooseReinstall(WindowProgram& client, const QString& name)
    {
        client.moveTo(QPoint(100, 500));
        client.click(actionButton(client, Section::Installed, name));
        std::optional<QPoint> entry;
        ASSERT_TRUE(waitUntil([&] { return (entry = menuEntry(client, menuBox(client, name), 0)).has_value(); }))
            << "no re-install menu";
        client.screenshot("f-reinstall-menu");
        client.click(*entry);
    }
};

TEST_F(Reinstall, AProductInstalledBeforeTheStartIsInstalledAgainAndOneInstalledInThisRunIsRefused)
{
    ASSERT_TRUE(secrets.ready());
    {
        auto client = signedInClient();
        ASSERT_TRUE(client);
        show(*client, Section::NotInstalled);
        chooseStyle(*client, true);
        installFromRow(*client, kPlayerName);
        ASSERT_TRUE(client->waitForRow("installedProductsModel", kPlayerName)) << client->describe("installedProductsModel");
        // The refusal, for the one installed in this run.
        show(*client, Section::Installed);
        chooseReinstall(*client, kPlayerName);
        EXPECT_TRUE(client->waitForValue("qmlErrorWarning.description",
                                         "You cannot install and reinstall in the same session. Please restart Orvane."))
            << client->text("qmlErrorWarning.title").toStdString();
        EXPECT_EQ(client->text("qmlErrorWarning.title").toStdString(), "Installation has been prevented");
        client->screenshot("f-reinstall-refused");
        EXPECT_EQ(client->terminate(), 0);
        expectNoFaults(*client);
    }

    // The next start: the product was installed before it, so it may be installed again.
    WindowProgram client(*service);
    ASSERT_TRUE(client.ready());
    ASSERT_TRUE(client.waitForValue("login.authenticationState", 2)) << client.log().toStdString();
    ASSERT_TRUE(client.waitForColour(kHeader, kHeaderColour));
    ASSERT_TRUE(client.waitForRow("installedProductsModel", kPlayerName));
    show(client, Section::Installed);
    ASSERT_TRUE(client.waitForValue("preferences.listViewStyle", 1));
    chooseReinstall(client, kPlayerName);
    // The banner tells of the installation, and the row is the installed product again.
    EXPECT_TRUE(waitUntil([&] {
        return client.text("qmlErrorWarning.title") == "Install successful"
            || client.text("qmlErrorWarning.title") == "Installation has been prevented";
    })) << client.describe("installedProductsModel");
    EXPECT_EQ(client.text("qmlErrorWarning.title").toStdString(), "Install successful")
        << client.text("qmlErrorWarning.description").toStdString();
    EXPECT_TRUE(client.waitForRow("installedProductsModel", kPlayerName, 0)) << client.describe("installedProductsModel");
    client.screenshot("f-reinstalled");
    expectNoFaults(client);
}
