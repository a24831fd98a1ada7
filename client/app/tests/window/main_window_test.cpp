// The main window in a real window on its own X server: the frame's screens, the backend map, the
// close guard, the geometry, the language switch and the links.
#include "WindowHarness.h"
#include "oslayer/Credentials.h"
#include "testsupport/QtWaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

// Records the links that reach the desktop.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with repeats, so one comparison of the list shows which links came
    // through, how often and in what order.
    QList<QUrl> opened;
public slots:
    // This has to be a slot taking one QUrl: QDesktopServices::setUrlHandler() is given only the
    // name "open" and calls it through the meta-object.
    void open(const QUrl& url) { opened << url; }
};

using MainWindowTest = WindowTest;

// Used where an effect arrives with later events, such as focus or a reply. It returns the result
// instead of asserting, so each caller picks EXPECT or ASSERT and adds its own message.
bool waitFor(const std::function<bool()>& condition) { return zel::test::waitUntilWithEvents(condition); }

} // namespace

TEST_F(MainWindowTest, AFreshStartShowsTheWelcomeScreenAndStartUpdateDismissesIt)
{
    // makeUpToDate() is left out here, unlike in the sign-in tests, and that is what puts the
    // welcome screen in front instead of the sign-in page.
    open();
    EXPECT_TRUE(shows("qmlWelcomeScreen"));
    EXPECT_FALSE(shows("qmlContent"));
    screenshot("welcome-screen");

    click("qmlWelcomeScreenBtnStart");
    settle();
    // The choice is checked in the view model and in the stored file, so a value that changed only
    // in memory would fail.
    EXPECT_TRUE(viewModels->preferences.hideWelcomeScreen());
    EXPECT_EQ(storedInFile("HideWelcomeScreen"), QVariant(true));
    EXPECT_FALSE(shows("qmlWelcomeScreen"));
}

TEST_F(MainWindowTest, UpToDateShowsTheSignInPageWithFocusWhereTheUserTypesNext)
{
    struct Case {
        const char* lastUser;
        const char* focused;
    };
    const Case cases[] = {{"", "qmlLoginFormTxtUsername"}, {"a@b.example", "qmlLoginFormTxtPassword"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUser);
        // Set before open(), because each pass opens the window anew and checks what it shows from
        // the start.
        onWorker([&] { configuration.setLastLoggedInUsername(c.lastUser); });
        makeUpToDate();
        open();
        EXPECT_TRUE(shows("qmLogin"));
        // Index 0 of the stack is the sign-in page; index 1 is the page for creating an account.
        EXPECT_EQ(property("qmlLoginStackLayout", "currentIndex").toInt(), 0);
        EXPECT_EQ(property("qmlLoginFormTxtUsername", "text").toString(), c.lastUser);
        // activeFocus is true only while the window itself is active, and the window system grants
        // that some time after the window is shown, hence the wait.
        EXPECT_TRUE(waitFor([&] { return property(c.focused, "activeFocus").toBool(); })) << c.focused;
        // The first character of lastUser is the terminating zero when the name is empty, so the
        // two passes save "sign-in" and "sign-in-known-user" and neither overwrites the other.
        screenshot(QStringLiteral("sign-in%1").arg(*c.lastUser ? "-known-user" : ""));
    }
}

// The sign-in fields as a user handles them: keys, a word picked by double-click, the clipboard
// through the keys, and the edit menu on the right button (Escape closes it).
TEST_F(MainWindowTest, TheSignInFieldsTakeTypingSelectionTheClipboardAndTheEditMenu)
{
    makeUpToDate();
    open();
    // The keys below go to the window, which passes them to the focused item. Without the focus
    // here every later check would fail for the wrong reason, so the test stops.
    ASSERT_TRUE(waitFor([&] { return property("qmlLoginFormTxtUsername", "activeFocus").toBool(); }));
    // Emptied first, so that "alpha" found there later can only come from the Ctrl+C below.
    QGuiApplication::clipboard()->clear();
    for (const QChar character : QStringLiteral("alpha beta"))
        QTest::keyClick(window.get(), character.toLatin1());
    EXPECT_EQ(property("qmlLoginFormTxtUsername", "text").toString(), "alpha beta");

    QQuickItem* username = item("qmlLoginFormTxtUsername");
    // The first word: a few pixels into the text, which starts 12 pixels in.
    const QPoint firstWord = username->mapToScene(QPointF(16, username->height() / 2)).toPoint();
    // A double-click selects the word under the pointer without the space after it: "alpha" out of
    // "alpha beta".
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, firstWord);
    EXPECT_TRUE(waitFor([&] { return property("qmlLoginFormTxtUsername", "selectedText").toString() == "alpha"; }))
        << property("qmlLoginFormTxtUsername", "selectedText").toString().toStdString();
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text() == "alpha"; }));

    click("qmlLoginFormTxtPassword");
    EXPECT_TRUE(waitFor([&] { return property("qmlLoginFormTxtPassword", "activeFocus").toBool(); }));
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return property("qmlLoginFormTxtPassword", "text").toString() == "alpha"; }));
    // U+25CF is the filled circle. The field shows one for each of the five characters of "alpha",
    // while its text property still holds the word itself.
    EXPECT_EQ(property("qmlLoginFormTxtPassword", "displayText").toString(), QString(5, QChar(0x25CF)));
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(property("qmlLoginFormTxtPassword", "selectedText").toString(), "alpha");

    // The edit menu is made at the first right-click and shown where the pointer is.
    auto editMenu = [&]() -> QObject* {
        // The children are searched anew at each call, because the menu does not exist at first.
        // Only the start of the class name is compared, since Qt adds a numbered suffix to the
        // class names of QML types.
        for (QObject* child : username->children())
            if (QString::fromLatin1(child->metaObject()->className()).startsWith("TextFieldEditMenu"))
                return child;
        return nullptr;
    };
    EXPECT_EQ(editMenu(), nullptr);
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, firstWord);
    // The condition also runs before the menu exists, so the pointer is tested before the property
    // is read. The ASSERT matters too: the code below uses editMenu() without a null check.
    ASSERT_TRUE(waitFor([&] { return editMenu() && editMenu()->property("__popupVisible").toBool(); }));
    EXPECT_TRUE(property("qmlLoginFormTxtUsername", "activeFocus").toBool());
    // The menu's own window takes the keys; it is gone once Escape is pressed.
    QPointer<QWindow> popup = QGuiApplication::focusWindow();
    ASSERT_NE(popup, nullptr);
    // Press and release are sent apart, because the press can already destroy the popup's window.
    // The QPointer then becomes null and the release is skipped; a keyClick() would go on with a
    // deleted window.
    QTest::keyPress(popup, Qt::Key_Escape);
    if (popup)
        QTest::keyRelease(popup, Qt::Key_Escape);
    // Escape hides the menu but the object stays a child of the field, so its property can still
    // be read.
    EXPECT_TRUE(waitFor([&] { return !editMenu()->property("__popupVisible").toBool(); }));
    EXPECT_EQ(property("qmlLoginFormTxtUsername", "text").toString(), "alpha beta");
}

// The spy on logInTriggered counts over the whole test: Return in the password field has to bring
// it to 1 and the button to 2, so either way of signing in fires exactly once.
TEST_F(MainWindowTest, LogInHandsOnTheTrimmedNameOnce)
{
    makeUpToDate();
    open();
    QSignalSpy triggered(&viewModels->login, &LogInViewModel::logInTriggered);
    typeInto("qmlLoginFormTxtUsername", "  u@x.example  ");
    typeInto("qmlLoginFormTxtPassword", "s3cret pass");
    QTest::keyClick(window.get(), Qt::Key_Return);
    // An ASSERT, since the next lines read the first recorded signal and there would be none to
    // read at a count of 0.
    ASSERT_EQ(triggered.count(), 1);
    // The name loses the two spaces at each end. The password is handed on as typed, including the
    // space inside it.
    EXPECT_EQ(triggered[0][0].toString(), "u@x.example");
    EXPECT_EQ(triggered[0][1].toString(), "s3cret pass");

    click("qmlLoginFormBtnLogin");
    EXPECT_EQ(triggered.count(), 2);
}

TEST_F(MainWindowTest, TheDemoAccountSignsInThroughTheFormWhileAWrongPasswordKeepsTheForm)
{
    makeUpToDate();
    open();
    typeInto("qmlLoginFormTxtUsername", "demo@velmora.example");
    typeInto("qmlLoginFormTxtPassword", "wrong");
    click("qmlLoginFormBtnLogin");
    // The error beside the button shows the view model's text.
    EXPECT_TRUE(waitFor([&] { return viewModels->login.error() != ""; }));
    EXPECT_EQ(viewModels->login.error(), "The user name or the password is wrong.");
    EXPECT_TRUE(shows("qmLogin"));
    EXPECT_FALSE(shows("qmlMainHeader"));
    screenshot("sign-in-refused");

    // Emptied directly before the second try, so that nothing of the refused password can stand
    // beside the one typed next.
    item("qmlLoginFormTxtPassword")->setProperty("text", QString());
    typeInto("qmlLoginFormTxtPassword", "demo-password");
    click("qmlLoginFormBtnLogin");
    EXPECT_TRUE(waitFor([&] { return shows("qmlMainHeader"); }));
    EXPECT_FALSE(shows("qmLogin"));
    // Both tries reached the service: the refused one and the accepted one.
    EXPECT_EQ(service->callCount(zel::devservice::endpoint::logIn), 2);
    // The configuration in memory and the settings file are waited for one after the other,
    // because the file may be written later than the value changes.
    EXPECT_TRUE(waitFor([&] { return configuration.lastLoggedInUsername() == "demo@velmora.example"; }));
    EXPECT_TRUE(waitFor([&] { return storedInFile("LastLoggedInUsername").toString() == "demo@velmora.example"; }));
    // Only the presence of a token under this credential name is checked, not its value.
    std::string token;
    EXPECT_TRUE(zel::os::readGenericCredential("Orvane/API", token));
    EXPECT_FALSE(token.empty());
    screenshot("signed-in-demo");
}

TEST_F(MainWindowTest, CreatingAnAccountReachesTheFacadeAndItsResultComesBack)
{
    makeUpToDate();
    open();
    // A leftover address is planted so that the reset can be seen; with an empty field the check
    // below would pass even without one.
    viewModels->accountCreation.setEmail("stale@example.org");
    click("qmlCreateAccountLinkMouseArea");
    EXPECT_EQ(property("qmlLoginStackLayout", "currentIndex").toInt(), 1);
    EXPECT_EQ(viewModels->accountCreation.email(), ""); // reset when the page shows

    typeInto("qmlCreateAccountEmailTxt", "new@x.example");
    typeInto("qmlCreateAccountPasswordTxt", "pw-123456");
    click("qmlCreateAccountEulaCheckbox");
    EXPECT_TRUE(viewModels->accountCreation.eulaAccepted());
    EXPECT_TRUE(property("qmlCreateAccountEulaCheckbox", "checked").toBool());
    screenshot("create-account");
    // Both spies are set up before the click, because the request may run to its end inside it and
    // signals sent before a spy exists are lost.
    QSignalSpy result(&api, &VelmoApi::createAccountResult);
    QSignalSpy states(&viewModels->accountCreation, &AccountCreationViewModel::stateChanged);
    click("qmlCreateAccountButton");
    ASSERT_TRUE(waitFor([&] { return result.count() > 0; })); // also when it came during the click
    // The request may finish before the click returns: the states it passed through tell.
    ASSERT_GE(states.count(), 1);
    // The first recorded change is read instead of the current state, which may already be idle
    // again by now.
    EXPECT_EQ(states[0][0].value<AccountCreationViewModel::State>(), AccountCreationViewModel::RunningState);
    // The service took the entered address and password: a new account.
    EXPECT_EQ(service->callCount(zel::devservice::endpoint::createAccount), 1);
    // The status has to be 0 here; on a failure the message that came with the result is printed.
    EXPECT_EQ(result[0][0].value<VelmoApi::Result>().status, 0) << result[0][0].value<VelmoApi::Result>().message.toStdString();
    EXPECT_TRUE(waitFor([&] { return viewModels->accountCreation.state() == AccountCreationViewModel::IdleState; }));
    // The result also has to reach the welcome popup's model, which counts what it receives.
    EXPECT_TRUE(waitFor([&] { return welcomePopupModel.results == 1; }));
}

// The licence check box: clicks and Space toggle it (each a click signal), Tab reaches it from the
// password field, the view model's value shows in it also after a toggle (the page's reset clears
// it), and the partially checked state still cycles.
TEST_F(MainWindowTest, TheLicenceCheckBoxTogglesByClickAndSpaceAndFollowsTheViewModel)
{
    makeUpToDate();
    open();
    click("qmlCreateAccountLinkMouseArea");
    ASSERT_EQ(property("qmlLoginStackLayout", "currentIndex").toInt(), 1);
    QQuickItem* box = item("qmlCreateAccountEulaCheckbox");
    // The box keeps its natural width, so the layout must not stretch it across the page.
    EXPECT_EQ(box->width(), box->implicitWidth());
    EXPECT_EQ(box->height(), 18);
    EXPECT_FALSE(property("qmlCreateAccountEulaCheckbox", "checked").toBool());
    screenshot("eula-unchecked");

    // The focus is put on the password field directly, so that a single Tab tests the step from
    // there to the box.
    item("qmlCreateAccountPasswordTxt")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(box->hasActiveFocus());

    // The string form is needed because the box is known here only as a QQuickItem, which has no
    // clicked signal in C++; it is looked up by name at run time.
    QSignalSpy clicks(box, SIGNAL(clicked()));
    QSignalSpy accepted(&viewModels->accountCreation, &AccountCreationViewModel::eulaAcceptedChanged);
    enum Step { Click, Space, OtherKey, FromViewModel };
    // The expected state after the step, and whether the step sends one clicked signal. For
    // FromViewModel, checked is also the value that is set.
    struct Case {
        Step step;
        bool checked, clicked;
    } const cases[] = {
        {Click, true, true},
        {Click, false, true},
        {Space, true, true},
        {OtherKey, true, false},
        {Space, false, true},
        {FromViewModel, true, false},
        {Click, false, true},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step++);
        // The spy keeps counting over all rows, so each row compares the difference.
        const int clicksBefore = clicks.count();
        switch (c.step) {
        case Click:
            click("qmlCreateAccountEulaCheckbox");
            break;
        case Space:
            box->forceActiveFocus();
            QTest::keyClick(window.get(), Qt::Key_Space);
            break;
        case OtherKey:
            box->forceActiveFocus();
            QTest::keyClick(window.get(), Qt::Key_A);
            break;
        case FromViewModel:
            // Assigning to a QML property ends its binding, so a box that toggles itself could
            // stop following the view model. This row comes after four toggles by hand to catch
            // that.
            viewModels->accountCreation.setEulaAccepted(c.checked);
            QCoreApplication::processEvents();
            break;
        }
        EXPECT_EQ(property("qmlCreateAccountEulaCheckbox", "checked").toBool(), c.checked);
        // checkedState is compared as a number because it has three values; a plain true or false
        // could not tell checked from partially checked.
        EXPECT_EQ(property("qmlCreateAccountEulaCheckbox", "checkedState").toInt(), c.checked ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(viewModels->accountCreation.eulaAccepted(), c.checked);
        EXPECT_EQ(clicks.count() - clicksBefore, c.clicked ? 1 : 0);
        // step was raised when the trace was set, so it is 1 during the first row and the picture
        // is taken once.
        if (c.checked && step == 1)
            screenshot("eula-checked");
    }
    // One change of the view model's value per toggle.
    EXPECT_EQ(accepted.count(), 6);

    // Ticked, then back to the sign-in page and again to this one: the page's reset clears it.
    click("qmlCreateAccountEulaCheckbox");
    // The box must really be ticked before leaving the page, or the unticked box afterwards would
    // prove nothing about the reset.
    ASSERT_TRUE(viewModels->accountCreation.eulaAccepted());
    click("qmlLoginLink");
    ASSERT_EQ(property("qmlLoginStackLayout", "currentIndex").toInt(), 0);
    click("qmlCreateAccountLinkMouseArea");
    ASSERT_EQ(property("qmlLoginStackLayout", "currentIndex").toInt(), 1);
    EXPECT_FALSE(viewModels->accountCreation.eulaAccepted());
    EXPECT_FALSE(property("qmlCreateAccountEulaCheckbox", "checked").toBool());

    // With the partial state allowed, a click goes on from checked to partially checked to unchecked.
    box->setProperty("partiallyCheckedEnabled", true);
    // The box starts unchecked after the reset, so three clicks go once round the cycle. In the
    // partial state, checked has to be false.
    const int states[] = {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked};
    for (const int state : states) {
        click("qmlCreateAccountEulaCheckbox");
        EXPECT_EQ(property("qmlCreateAccountEulaCheckbox", "checkedState").toInt(), state);
        EXPECT_EQ(property("qmlCreateAccountEulaCheckbox", "checked").toBool(), state == Qt::Checked);
    }
}

TEST_F(MainWindowTest, SignedInShowsTheFrameWithCountsOnlyOnceReportedAndAboveZero)
{
    makeUpToDate();
    open();
    // The state is set on the view model itself, so the frame appears without a form being filled
    // in or a reply from the service.
    viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("qmlMainHeader"));
    EXPECT_FALSE(shows("qmLogin"));
    EXPECT_EQ(property("qmlSidebar", "currentIndex").toInt(), 0);
    EXPECT_FALSE(shows("qmlSidebarCount_availableFullProducts"));

    // A reported 0 has to look the same as no report at all: no count is shown.
    reportDeployable(fullProducts, 0);
    EXPECT_FALSE(shows("qmlSidebarCount_availableFullProducts"));
    // The two kinds get different numbers, 3 and 2, so that a count shown at the wrong entry would
    // be noticed.
    reportDeployable(fullProducts, 3);
    reportDeployable(updates, 2);
    EXPECT_TRUE(shows("qmlSidebarCount_availableFullProducts"));
    EXPECT_EQ(property("qmlSidebarCount_availableFullProducts", "text").toString(), "3");
    EXPECT_EQ(property("qmlSidebarCount_availableUpdates", "text").toString(), "2");
    screenshot("signed-in");
}

TEST_F(MainWindowTest, TheRefreshButtonsTooltipFollowsTheRefresh)
{
    makeUpToDate();
    open();
    viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
    QCoreApplication::processEvents();
    // Reads the text anew at each call, as the waits below need. The expected order is "Refresh",
    // "Refreshing", "Last refresh: " with a time, then "Refresh" again.
    const auto tooltip = [this] { return property("qmlHeaderRefreshTooltip", "text").toString(); };
    EXPECT_EQ(tooltip(), "Refresh");

    click("qmlHeaderBtnRefresh");
    EXPECT_TRUE(waitFor([&] { return tooltip() == "Refreshing"; })) << tooltip().toStdString();
    // "Last refresh: " is 14 characters long, so a longer text means that something follows the
    // label.
    EXPECT_TRUE(waitFor([&] { return tooltip().startsWith("Last refresh: ") && tooltip().size() > 14; }))
        << tooltip().toStdString();
    // Refused while in the cool-down.
    QSignalSpy triggered(&viewModels->applicationState, &ClientState::globalRefreshTriggered);
    // The click falls into the time in which the last refresh is still shown. The spy was made
    // after the first refresh, so its count must stay at 0.
    click("qmlHeaderBtnRefresh");
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_TRUE(waitFor([&] { return tooltip() == "Refresh"; })) << tooltip().toStdString();
}

TEST_F(MainWindowTest, TheStartUpErrorOverlayShowsEachTypeAndRetriesOnlyTheHelperTool)
{
    struct Case {
        int location;
        int helperTool;
        const char* title;
        bool retry;
    };
    // Each row gives what the location check and the helper tool report, and the title that must
    // follow. Retry is expected only in the two rows about the permission.
    const Case cases[] = {
        {1, 2, "An error occured", false}, {2, 0, "Permission required", true}, {2, 1, "Permission denied", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before open(), so that the window starts up with them. The helper tool's object is
        // shared by all rows, so its retry count goes back to 0 each time.
        location.value = c.location;
        helperTool.value = c.helperTool;
        helperTool.retries = 0;
        open();
        EXPECT_TRUE(shows("qmlStartupErrorLayer"));
        EXPECT_EQ(property("qmlStartupErrorTitle", "text").toString(), c.title);
        // Compared with the view model's own text, so the test holds no second copy of the
        // wording.
        EXPECT_EQ(property("qmlStartupErrorMessage", "text").toString(), viewModels->startupError.message());
        EXPECT_EQ(shows("qmlStartupErrorBtnRetry"), c.retry);
        if (c.retry) {
            click("qmlStartupErrorBtnRetry");
            EXPECT_EQ(helperTool.retries, 1);
        }
        screenshot(QStringLiteral("startup-error-%1-%2").arg(c.location).arg(c.helperTool));
    }
}

TEST_F(MainWindowTest, TheWelcomePopupDisablesTheFrameAndLeadsToTheProductsNotInstalled)
{
    makeUpToDate();
    open();
    viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
    // The popup is switched on through the view model, without creating an account first.
    viewModels->welcomePopup.onPopupEnabledChanged(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupEnabled");
    EXPECT_FALSE(property("qmlMainHeader", "enabled").toBool());
    EXPECT_FALSE(property("qmlSidebar", "enabled").toBool());
    // Waiting for full opacity also makes sure that the screenshot shows the popup completely
    // drawn.
    EXPECT_TRUE(waitFor([&] { return property("qmlWelcomePopupContainer", "opacity").toReal() == 1.0; }));
    screenshot("welcome-popup");

    // One click does two things: it closes the popup, which gives the frame back, and it moves the
    // sidebar from its first entry to index 2.
    click("qmlWelcomePopupBtnViewProducts");
    EXPECT_FALSE(viewModels->welcomePopup.popupEnabled());
    EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupDisabled");
    EXPECT_EQ(property("qmlSidebar", "currentIndex").toInt(), 2);
}

TEST_F(MainWindowTest, ADevelopersViewSeesTheMapButNeverF10)
{
    // The folder is deleted with this object, so it has to live until the end of the test, while
    // the window uses the file in it.
    QTemporaryDir folder;
    const QString probe = folder.filePath("probe.qml");
    QFile file(probe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The probe records the keys it gets and checks paths into the backend map. "login.error"
    // needs backend.login to exist and its error not to be undefined, so an empty or null value
    // passes; "errorWarningModel" has one part and only has to exist.
    file.write(R"(import QtQuick 2.7
import "qrc:/js/Links.js" as Links
Item {
    objectName: "probe"
    width: 900; height: 700
    focus: true
    property var keysSeen: []
    Keys.onPressed: keysSeen.push(event.key)
    function missing(paths) {
        var result = []
        for (var i = 0; i < paths.length; ++i) {
            var parts = paths[i].split(".")
            var object = backend[parts[0]]
            if (object === undefined || object === null || (parts.length > 1 && object[parts[1]] === undefined))
                result.push(paths[i])
        }
        return result
    }
    function openLink(url) { return Links.open(url) }
})");
    // Closing writes out what is still buffered, so the whole file is on disk before the window
    // loads it.
    file.close();
    onWorker([&] {
        configuration.setUseQmlPath(true);
        configuration.setQmlPath(QUrl::fromLocalFile(probe));
    });
    open();
    EXPECT_EQ(window->source(), QUrl::fromLocalFile(probe));
    const QStringList keys = window->backend().keys();
    // Lists are compared, so the order counts as well as the names: a new entry in the map has to
    // be added here at its place.
    EXPECT_EQ(keys,
        (QStringList{"startupError", "accountCreation", "downloader", "login", "preferences", "featureToggles", "i18n",
            "applicationState", "updatesModel", "fullProductsModel", "updatesScan", "fullProductsScan",
            "installedProductsScan", "installedProductsModel", "about", "selfUpdate", "errorWarningModel",
            "deployableProductsCheck", "usageLog", "contentInstallation", "changelog", "productRelocation",
            "productBatchRelocation", "welcomePopup"}));
    EXPECT_FALSE(keys.contains("developerPreferences"));

    // What the views built so far read of the map.
    const QStringList read = {"login.authenticationState", "login.error", "login.errorUsername", "login.errorPassword",
        "login.login", "login.logout", "login.reset", "accountCreation.email", "accountCreation.password",
        "accountCreation.eulaAccepted", "accountCreation.errorEmail", "accountCreation.errorPassword",
        "accountCreation.errorEulaAccepted", "accountCreation.error", "accountCreation.hasFieldErrors",
        "accountCreation.state", "accountCreation.createAccount", "accountCreation.reset",
        "accountCreation.eulaAcceptedChanged", "preferences.lastLoggedInUsername", "preferences.hideWelcomeScreen",
        "preferences.showPreferencesRequested", "applicationState.globalRefreshRunning",
        "applicationState.globalRefreshEnabled", "applicationState.lastGlobalRefreshTime",
        "applicationState.startGlobalRefresh", "selfUpdate.upToDate", "startupError.errorType", "startupError.title",
        "startupError.message", "startupError.requestRetryInstallHelperTool", "about.showAboutDialog",
        "welcomePopup.popupEnabled", "fullProductsModel.deployableCount", "updatesModel.deployableCount",
        "errorWarningModel", "i18n.workaroundString"};
    QVariant missing;
    // Functions written in QML take and return QVariant, so the list travels as one both ways.
    // What comes back are the paths not found, and a failure prints them by name.
    QMetaObject::invokeMethod(window->rootObject(), "missing", Q_RETURN_ARG(QVariant, missing), Q_ARG(QVariant, read));
    EXPECT_EQ(missing.toStringList(), QStringList());

    // Keys.onPressed hears only keys that reach the focused item.
    window->rootObject()->forceActiveFocus();
    // F10 is sent first and F9 second. F9 arriving shows that keys do get through, so the missing
    // F10 was held back before it reached the view.
    QTest::keyClick(window.get(), Qt::Key_F10);
    QTest::keyClick(window.get(), Qt::Key_F9);
    const QVariantList seen = window->rootObject()->property("keysSeen").toList();
    EXPECT_EQ(seen, QVariantList{int(Qt::Key_F9)});
}

TEST_F(MainWindowTest, AQmlPathThatIsNoLocalFileLoadsTheBuiltInViews)
{
    onWorker([&] {
        configuration.setUseQmlPath(true);
        // The setting is switched on and the address is well formed; only its not being a local
        // file makes the window fall back to the built-in views.
        configuration.setQmlPath(QUrl("https://example.org/main.qml"));
    });
    open();
    EXPECT_EQ(window->source(), QUrl("qrc:/main.qml"));
}

TEST_F(MainWindowTest, ClosingWhileInstallingIsRefusedAndSaysWhy)
{
    open();
    // The window asks about the installation when it is closed: with state 1 it must stay visible
    // and the error model must carry the reason, with state 0 the same call closes it.
    installer.setProcessingState(1);
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(viewModels->errorWarning.title(), "Cannot close right now");
    EXPECT_EQ(viewModels->errorWarning.description(), "Please wait until all installations are finished.");

    installer.setProcessingState(0);
    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ASavedGeometryIsTakenOnlyWhenItTouchesAScreen)
{
    struct Case {
        QRect saved;
        bool applied;
    };
    // The first rectangle runs from 1200 to 2100 across and from 700 to 1400 down, so a corner of
    // 400 x 300 pixels lies on the screen, and that is enough for it to be taken.
    const Case cases[] = {
        {QRect(1200, 700, 900, 700), true}, // partly beyond the 1600 x 1000 screen
        {QRect(3000, 3000, 900, 700), false}, // on no screen
        {QRect(), false}, // no rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved.x() << "," << c.saved.y());
        onWorker([&] { configuration.setWindowGeometry(c.saved); });
        open();
        // For a refused rectangle it is only checked that the window is somewhere else; the place
        // it takes instead is not fixed here.
        if (c.applied)
            EXPECT_EQ(window->geometry(), c.saved);
        else
            EXPECT_NE(window->geometry(), c.saved);
    }

    // The frame sets the least size; the window manager keeps the window to it (none runs here).
    open();
    EXPECT_EQ(window->minimumSize(), QSize(870, 600));
}

TEST_F(MainWindowTest, ALanguageSwitchChangesTheTitleAndTheFrame)
{
    open();
    internationalization.changeLanguage("de");
    QCoreApplication::processEvents();
    EXPECT_EQ(window->title(), "Orvane (Deutsch)");
    EXPECT_EQ(property("qmlWelcomeScreenBtnStart", "text").toString(), "UPDATE STARTEN");
    // The switch comes from German, and the English text is expected for "fr", so a German text
    // left standing would fail.
    internationalization.changeLanguage("fr");
    QCoreApplication::processEvents();
    EXPECT_EQ(property("qmlWelcomeScreenBtnStart", "text").toString(), "START UPDATE");
}

TEST_F(MainWindowTest, OnlyWebLinksReachTheDesktop)
{
    LinkRecorder recorder;
    // The refused schemes get a handler too: a link that slips through is then recorded and fails
    // the comparison, instead of starting a program on the machine.
    for (const char* scheme : {"https", "http", "file", "velmora-orvane", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    makeUpToDate();
    open();
    QQuickItem* forgot = item("qmlForgotPasswordLink");
    // The address is cut out of the link's rich text: the group holds what stands between the
    // quotes after href=. Without a match it is empty, and the ASSERT below stops the test.
    const QString reset =
        QRegularExpression("href=\"([^\"]+)\"").match(forgot->property("text").toString()).captured(1);
    ASSERT_TRUE(reset.startsWith("https://")) << reset.toStdString();
    // The signal is sent by name for each address, so links that the page itself does not contain
    // go the same way as a clicked one.
    for (const QString& link : {reset, QStringLiteral("file:///usr/bin/xterm"), QStringLiteral("velmora-orvane://v1/add_product"),
             QStringLiteral("mailto:a@b.example"), QStringLiteral("http://www.velmora.com/")})
        QMetaObject::invokeMethod(forgot, "linkActivated", Q_ARG(QString, link));
    // Two of the five come through, the https and the http address, in the order they were sent.
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(reset), QUrl("http://www.velmora.com/")}));
    // The handlers hold for the whole process and point to the local recorder, so they are removed
    // before it goes out of scope.
    for (const char* scheme : {"https", "http", "file", "velmora-orvane", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
}

namespace {

// One application for the whole program; each case runs in a process of its own anyway.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Both names are set before the application object is made, so they are already in place
        // for whatever reads them from then on.
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("Orvane");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    // The application is destroyed here, after the tests but before static objects go, instead of
    // at some point during the exit of the program.
    void TearDown() override { m_application.reset(); }

private:
    // QApplication keeps a reference to argc and uses argv as long as it lives, so both are
    // members and not locals of SetUp(). Being declared before m_application, they also outlive
    // it.
    int m_argc = 1;
    // A writable array, because argv is made of non-const char pointers and a string literal may
    // not be changed.
    char m_name[32] = "client_window_tests";
    // Ends with a null pointer like the argv of main(); m_argc counts only the name.
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes over the object and deletes it; the variable is only there to make the call
// happen.
const auto* const g_application = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace

#include "main_window_test.moc"
