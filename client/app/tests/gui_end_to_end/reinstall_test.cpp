// Re-installing from the "Installed" row's menu: a product installed before the client started
// is installed again; one installed in this run is refused with the orchestrator's text.
#include "WindowSuite.h"

#include <Fixtures.h>
#include "oslayer/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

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

TEST_F(Reinstall, AProductWhoseFolderWasMovedAwayIsRelocatedToWhereItNowIs)
{
    namespace fx = zel::installer::fixtures;
    ASSERT_TRUE(secrets.ready());
    {
        auto first = signedInClient();
        ASSERT_TRUE(first);
        show(*first, Section::NotInstalled);
        chooseStyle(*first, true);
        installFromRow(*first, kFullProductName);
        ASSERT_TRUE(first->waitForRow("installedProductsModel", kFullProductName, 0)) << first->describe("installedProductsModel");
        EXPECT_EQ(first->terminate(), 0);
        expectNoFaults(*first);
    }
    // While the client is not running, the product's content folder (which it records beside its
    // install folder) moves away.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fx::hostC("Content/Grainfield/Samples"))));
    zel::os::RegValue value;
    value.type = zel::os::RegType::String;
    value.data = zel::os::regStringBytes("C:\\Content\\Grainfield");
    ASSERT_EQ(zel::os::regSetValue({zel::os::Hive::LocalMachine, zel::os::RegistryView::View64, "Software\\Velmora\\Grainfield"},
                  "ContentDir", value),
        0);
    const QString moved = QString::fromStdString(fx::hostC("Moved/Grainfield"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(QDir().rename(QString::fromStdString(fx::hostC("Content/Grainfield")), moved));

    // The next start, signed in from the kept sign-in, finds the installation broken (26).
    auto client = std::make_unique<WindowProgram>(*service);
    ASSERT_TRUE(client->ready());
    ASSERT_TRUE(client->waitForValue("login.authenticationState", 2)) << client->log().toStdString();
    ASSERT_TRUE(client->waitForColour(kHeader, kHeaderColour));
    ASSERT_TRUE(client->waitForValue("preferences.listViewStyle", 1));
    show(*client, Section::Installed);
    ASSERT_TRUE(client->waitForRow("installedProductsModel", kFullProductName, 26)) << client->describe("installedProductsModel");
    const int index = cardIndex(*client, Section::Installed, kFullProductName);
    auto folder = [&] {
        return QUrl(client->value("installedProductsModel:contentDir", QJsonArray{index}).toString()).toLocalFile();
    };
    client->screenshot("f-broken");

    // REPAIR opens the menu; RELOCATE, the relocation dialog with the broken folder's line.
    client->moveTo(QPoint(100, 500));
    client->click(actionButton(*client, Section::Installed, kFullProductName));
    std::optional<QPoint> relocate;
    ASSERT_TRUE(waitUntil([&] { return (relocate = menuEntry(*client, menuBox(*client, kFullProductName), 1)).has_value(); }));
    client->screenshot("f-relocate-menu");
    client->click(*relocate);
    // The dialog, 552 x 520 in the window's centre: below its title (18 pixels), its two lines of
    // text and the column's spacing of 12, the first folder line, 52 high.
    const QRect window = client->geometry();
    const QPoint dialog(window.width() / 2 - 276, window.height() / 2 - 260);
    ASSERT_TRUE(waitUntil([&] { return qGray(client->screen().pixel(window.topLeft() + dialog + QPoint(8, 8))) > 240; }));
    client->screenshot("f-relocate-dialog");
    const QStringList windowsBefore = client->windows();
    client->click(dialog + QPoint(276, 26 + 22 + 12 + 32 + 12 + 26));
    // The folder chooser: the folder's path typed into it, then Return. A window shows before it
    // takes the keyboard: keys sent earlier go to the main window and are lost, so the typing waits
    // until the chooser itself has the focus.
    QString chooser;
    ASSERT_TRUE(waitUntil([&] {
        const QString focused = client->focusedWindow();
        const QStringList shown = client->windows();
        if (!shown.contains(focused) || windowsBefore.contains(focused))
            return false;
        chooser = focused;
        return true;
    })) << "no folder chooser with the keyboard focus; focus on "
        << client->focusedWindow().toStdString();
    client->screenshot("f-folder-chooser");
    // Into its folder field, as a user starts: the click also gives the chooser the keyboard back
    // if the main window took it again after the chooser came up. The field is the chooser's
    // second line from the bottom, right of its label.
    const QRect chooserPlace = client->windowGeometry(chooser);
    ASSERT_TRUE(chooserPlace.isValid());
    client->clickOnScreen(chooserPlace.bottomLeft() + QPoint(chooserPlace.width() / 2, -62));
    ASSERT_TRUE(waitUntil([&] { return client->focusedWindow() == chooser; })) << "the folder chooser lost the keyboard";
    // The chooser follows a typed path as it grows: each folder passed on the way is selected in
    // its list, and while its completion popup holds the keyboard those selections stay and become
    // the field's text ("Moved" "Grainfield"). A path behind a stray first character names nothing
    // on the way; deleting that character then gives the field the whole path in one change.
    client->key("ctrl+a");
    client->type("#" + moved);
    client->key("Home");
    client->key("Delete");
    client->screenshot("f-folder-typed");
    // The chooser's completion may show a popup of its own while the path is typed, or only later,
    // once it has read the folders: a Return that meets the popup just closes it (its one entry is
    // the typed folder), one that meets no popup takes the path. So Return, while the chooser is
    // open and has the keyboard, or its popup shows, until it closes. Each one waits for a keyword's
    // answer from the program's event loop first, which by then has the key sent before in hand:
    // no Return piles up behind one that closes the chooser.
    const auto popupShown = [&] {
        const QStringList shown = client->windows();
        return std::any_of(shown.begin(), shown.end(), [&](const QString& id) { return id != chooser && !windowsBefore.contains(id); });
    };
    int returns = 0;
    const bool closed = waitUntil([&] {
        if (!client->windows().contains(chooser))
            return true;
        if (client->focusedWindow() == chooser || popupShown()) {
            client->key("Return");
            ++returns;
            client->keyword("qmlMainForm.visible");
        }
        return false;
    });
    ASSERT_TRUE(closed) << "the folder chooser took no path after " << returns << " Returns; windows "
                        << client->windows().join(' ').toStdString() << ", focus on " << client->focusedWindow().toStdString();
    EXPECT_EQ(client->windows().size(), windowsBefore.size());
    client->screenshot("f-relocate-chosen");
    // RELOCATE, 30 pixels from the dialog's right edge and 24 from its bottom.
    client->click(dialog + QPoint(552 - 30 - 50, 520 - 24 - 20));
    EXPECT_TRUE(waitUntil([&] {
        const auto row = client->row("installedProductsModel", kFullProductName);
        return row && row->status == 0 && folder() == moved;
    })) << client->describe("installedProductsModel")
        << " folder " << folder().toStdString();
    client->screenshot("f-relocated");
    expectNoFaults(*client);
}
