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
