// Signing in through the real window: the welcome screen of a fresh machine, a refused sign-in,
// the demo account, signing out and in again, and a later start signed in from the kept sign-in.
#include "WindowSuite.h"

using namespace zel::cloud::client::test;

TEST_F(WindowSuite, AFreshMachineWelcomesThenRefusesAWrongSignInThenSignsTheDemoAccountIn)
{
    WindowProgram client(*service);
    ASSERT_TRUE(client.ready()) << client.log().toStdString();

    // The welcome screen, then its button.
    ASSERT_TRUE(client.waitForColour(kStartUpdateButton, kButtonBlue));
    EXPECT_EQ(client.value("qmlWelcomeScreen.visible"), QJsonValue(true));
    client.screenshot("a-welcome");
    client.click(kStartUpdateButton);
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtUsername.visible", true)) << client.log().toStdString();
    client.screenshot("a-sign-in-form");

    // An empty e-mail and a wrong password: the service's text beside the button, both fields red.
    client.signIn("", "wrong-password");
    ASSERT_TRUE(waitUntil([&] { return !client.text("login.error").isEmpty(); })) << client.log().toStdString();
    EXPECT_EQ(client.number("login.authenticationState"), 0);
    EXPECT_TRUE(client.value("qmlLoginFormTxtUsername.inError").toBool());
    EXPECT_TRUE(client.value("qmlLoginFormTxtPassword.inError").toBool());
    client.screenshot("a-sign-in-refused");

    // The demo account.
    client.signIn(kDemoUser, kDemoPassword);
    ASSERT_TRUE(client.waitForValue("login.authenticationState", 2)) << client.log().toStdString();
    ASSERT_TRUE(client.waitForColour(kHeader, kHeaderColour));
    ASSERT_TRUE(client.waitForRow("fullProductsModel", kFullProductName));
    client.screenshot("a-signed-in");
    expectNoFaults(client);
}

// The sign-in fields under the user's hands: typing, a word picked by double-click, the clipboard
// through the keys, and the edit menu on the right button, which Escape closes.
TEST_F(WindowSuite, TheSignInFieldsPassAPickedWordThroughTheClipboardAndOpenTheirEditMenu)
{
    setStoredValue("HideWelcomeScreen", true);
    WindowProgram client(*service);
    ASSERT_TRUE(client.ready()) << client.log().toStdString();
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtUsername.visible", true)) << client.log().toStdString();
    const QRect window = client.geometry();

    client.click(userNameField(window));
    client.type("alpha beta");
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtUsername.text", "alpha beta"));
    // The first word, a few pixels into the text, which starts 12 pixels into the 368 wide field.
    client.click(userNameField(window) - QPoint(368 / 2 - 16, 0), 1, 2);
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtUsername.selectedText", "alpha"));
    client.key("ctrl+c");
    client.click(passwordField(window));
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtPassword.activeFocus", true));
    client.key("ctrl+v");
    ASSERT_TRUE(client.waitForValue("qmlLoginFormTxtPassword.text", "alpha"));
    EXPECT_EQ(client.text("qmlLoginFormTxtPassword.displayText"), QString(5, QChar(0x25CF)));

    const int windows = client.windowCount();
    client.click(userNameField(window), 3);
    ASSERT_TRUE(waitUntil([&] { return client.windowCount() == windows + 1; })) << client.windows().join(' ').toStdString();
    // Drawn: white where the menu covers the backdrop, between an entry's text and its keys.
    EXPECT_TRUE(client.waitForColour(userNameField(window) + QPoint(150, 130), QColor("#ffffff")));
    client.screenshot("c-field-edit-menu");
    client.key("Escape");
    ASSERT_TRUE(waitUntil([&] { return client.windowCount() == windows; }));
    EXPECT_EQ(client.text("qmlLoginFormTxtUsername.text"), "alpha beta");
    EXPECT_EQ(client.terminate(), 0);
    expectNoFaults(client);
}

TEST_F(WindowSuite, LogOutAndInAgainListsTheProductsOnceAndALaterStartIsSignedInFromTheKeptSignIn)
{
    ASSERT_TRUE(secrets.ready());
    {
        auto client = signedInClient();
        ASSERT_TRUE(client);
        const QRect window = client->geometry();

        // The account button opens the menu right under it, its right edge 17 pixels from the window's.
        client->click(accountButton(*client));
        ASSERT_TRUE(client->waitForValue("qmlUserMenu.open", true));
        ASSERT_TRUE(waitUntil([&] {
            const QImage screen = client->screen();
            auto border = [&](int x) {
                const QColor seen = screen.pixelColor(window.x() + x, window.y() + 60);
                return std::abs(seen.red() - 0xe6) < 12 && std::abs(seen.blue() - 0xe6) < 12;
            };
            return border(window.width() - 257) && border(window.width() - 18);
        })) << "the user menu is not under its button";
        client->screenshot("i-user-menu");

        client->click(userMenuLogOut(*client));
        ASSERT_TRUE(client->waitForValue("login.authenticationState", 0));
        ASSERT_TRUE(client->waitForValue("qmlLoginFormTxtUsername.visible", true));
        client->screenshot("i-signed-out");

        // Signed in again: each product once, where it was.
        client->signIn(kDemoUser, kDemoPassword);
        ASSERT_TRUE(client->waitForValue("login.authenticationState", 2)) << client->log().toStdString();
        ASSERT_TRUE(client->waitForColour(kHeader, kHeaderColour));
        show(*client, Section::NotInstalled);
        ASSERT_TRUE(waitUntil([&] { return client->rows("fullProductsModel").size() == 2; }))
            << client->describe("fullProductsModel");
        EXPECT_TRUE(client->row("fullProductsModel", kFullProductName));
        EXPECT_TRUE(client->row("fullProductsModel", kPlayerName));
        EXPECT_EQ(client->rows("installedProductsModel").size(), 0) << client->describe("installedProductsModel");
        EXPECT_EQ(client->rows("updatesModel").size(), 0) << client->describe("updatesModel");
        client->screenshot("i-signed-in-again");
        EXPECT_EQ(client->terminate(), 0);
        expectNoFaults(*client);
    }

    // A later start signs in from the kept sign-in, without the form being filled in.
    WindowProgram client(*service);
    ASSERT_TRUE(client.ready()) << client.log().toStdString();
    ASSERT_TRUE(client.waitForValue("login.authenticationState", 2)) << client.log().toStdString();
    ASSERT_TRUE(client.waitForColour(kHeader, kHeaderColour));
    EXPECT_TRUE(client.waitForRow("fullProductsModel", kFullProductName));
    client.screenshot("i-kept-sign-in");
    expectNoFaults(client);
}
