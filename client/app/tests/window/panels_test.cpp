// The frame's panels in a real window: preferences, the self-update view, the About dialog, the
// message banner and the user menu, each opened from its triggers.
#include "WindowHarness.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

// Records the links that reach the desktop, by scheme.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Routes these schemes to the open slot for the whole process, so a link the window follows
    // through QDesktopServices lands in the list instead of starting a browser or a program. The
    // slot is found by its name and must take one QUrl. Create the recorder before the first link
    // is activated.
    LinkRecorder()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are registered per process, not per test, so they are withdrawn here and the
    // next test meets the desktop's own handling again.
    ~LinkRecorder() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    // Two of the tests activate a link to a local program that has to be refused. "file" is listed
    // so that a link let through by mistake is recorded and spoils the expected list, instead of
    // launching something on the test machine.
    static constexpr const char* kSchemes[] = {"https", "http", "file"};
};

class PanelsTest : public WindowTest {
protected:
    // Signs in by setting the state on the view model, so no credentials or server are involved.
    // makeUpToDate comes before open because a window opened without it stays on the self-update
    // view. The last line lets the bindings and queued calls run before the caller looks at items.
    void signIn()
    {
        makeUpToDate();
        open();
        viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
        QCoreApplication::processEvents();
    }
    // The five arguments share one type, so a swap compiles unnoticed. The order is download,
    // application, content, 64-bit VST, 32-bit VST, the same order in which the save test lists
    // its lines and stored values.
    void setFolders(const QUrl& download, const QUrl& app, const QUrl& content, const QUrl& vst64, const QUrl& vst)
    {
        PreferencesViewModel& p = viewModels->preferences;
        p.setDownloadLocation(download);
        p.setAppLocation(app);
        p.setContentLocation(content);
        p.setVst64Location(vst64);
        p.setVstLocation(vst);
    }
    // What the folder chooser hands a line when the user accepts a folder.
    void choose(const char* line, const QUrl& chosen)
    {
        // Calls the line's script function by name and so bypasses the native chooser. Script
        // parameters arrive as QVariant, which is why the URL is wrapped in one before Q_ARG names
        // that type.
        QMetaObject::invokeMethod(item(line), "choose", Q_ARG(QVariant, QVariant(chosen)));
    }
    QUrl lineLocation(const char* line) { return property(line, "location").toUrl(); }
    // Runs logModel.log on a short-lived thread while this one waits. The blocking call makes it
    // fine to capture the message by reference, because the lambda has returned before post goes
    // on.
    void post(const LogMessage& message)
    {
        // Messages come from the worker thread in the client.
        QThread poster;
        // The thread must run its event loop before the blocking call below. Without it nobody
        // would take the queued call and the test would hang.
        poster.start();
        QObject relay;
        relay.moveToThread(&poster);
        QMetaObject::invokeMethod(
            &relay, [&] { logModel.log(message); }, Qt::BlockingQueuedConnection);
        // quit ends the event loop and wait joins the thread. Both have to happen before the
        // locals go, since destroying a QThread that still runs aborts the program. The relay is
        // destroyed first, when its thread has already finished.
        poster.quit();
        poster.wait();
        // What the log call queued for this thread is delivered here, so a caller can read the
        // banner right after post.
        QCoreApplication::processEvents();
    }
    // Clicks reach the entries only inside the menu's clipped height, so this waits for its full height.
    void openUserMenu()
    {
        // The height grows after the click, and the comparison in whole pixels decides when it has
        // reached fullHeight. A timeout is reported as a failure, but the caller goes on.
        click("qmlHeaderBtnAccount");
        EXPECT_TRUE(waitUntil([&] {
            return property("qmlUserMenu", "height").toInt() == property("qmlUserMenu", "fullHeight").toInt();
        }));
    }
    // Reads the banner's logical state, which changes before the card has finished sliding. Tests
    // that need the card in place also wait for its y to become 0.
    bool bannerShown() { return property("qmlErrorWarning", "shown").toBool(); }
    void moveTo(const char* objectName)
    {
        // Maps the centre of the item to scene coordinates, because the mouse position is given
        // relative to the window and not to the item. The item must have its final place when this
        // runs.
        QQuickItem* target = item(objectName);
        QTest::mouseMove(window.get(), target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
};

} // namespace

TEST_F(PanelsTest, PreferencesOpenFromEachTriggerOnTheFirstTabWithTheSavedFolders)
{
    // Every trigger opens the same panel in the same window, so each round inherits what the round
    // before left behind. That is how the reset is tested: the second trigger would find the
    // folder "/elsewhere" and the second tab if opening did not start afresh.
    signIn();
    setFolders(folder("/d"), folder("/a"), folder("/c"), folder("/v64"), folder("/v32"));
    QList<std::pair<const char*, std::function<void()>>> triggers = {
        {"user menu", [&] {
             openUserMenu();
             click("qmlUserMenuPreferences");
         }},
        {"by name", [&] { QMetaObject::invokeMethod(&viewModels->preferences, "showPreferences"); }},
    };
    // Only where the platform has a Preferences key sequence.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    // Some platforms bind no keys to Preferences, and first() on an empty list is not allowed. The
    // lambda refers to keys, which lives as long as the trigger list.
    if (!keys.isEmpty())
        triggers.append({"key sequence", [&] { QTest::keySequence(window.get(), keys.first()); }});

    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        trigger();
        QCoreApplication::processEvents();
        // Fatal, because the remaining checks read items of an open panel.
        ASSERT_TRUE(shows("qmlPreferences"));
        // The frame's popup state and the disabled header together show that the panel is modal:
        // what lies behind it takes no input.
        EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupEnabled");
        EXPECT_FALSE(item("qmlMainHeader")->isEnabled());
        EXPECT_TRUE(shows("qmlPreferencesFileLocations"));
        // The focus arrives some time after the panel becomes visible, so it is awaited and not
        // read once.
        EXPECT_TRUE(waitUntil([&] { return property("qmlPreferencesBtnSave", "activeFocus").toBool(); }));
        EXPECT_EQ(lineLocation("qmlPreferencesDownloadLocation"), folder("/d"));
        EXPECT_EQ(lineLocation("qmlPreferencesVstLocation"), folder("/v32"));
        // A folder chosen, another tab and the panel closed without saving: the next opening forgets both.
        choose("qmlPreferencesDownloadLocation", folder("/elsewhere"));
        click("qmlPreferencesTab1");
        EXPECT_TRUE(shows("qmlPreferencesSettings"));
        click("qmlPreferencesBtnCancel");
        EXPECT_FALSE(shows("qmlPreferences"));
        // A chosen folder lives in the panel's line until it is saved, so the view model still
        // holds "/d".
        EXPECT_EQ(viewModels->preferences.downloadLocation(), folder("/d"));
    }
}

TEST_F(PanelsTest, SaveWritesTheFoldersAndTheUsageChoiceWhileCancelAndEscapeChangeNothing)
{
    signIn();
    setFolders(folder("/d"), folder("/a"), folder("/c"), folder("/v64"), folder("/v32"));
    // A known start for the usage choice, which each round flips. Rounds 1 and 2 pick yes and drop
    // it, round 3 picks yes and saves it, and round 4 therefore starts from true and saves no.
    viewModels->preferences.setUsageDataEnabled(false);
    struct Case {
        const char* name;
        std::function<void()> close;
        bool saved;
    };
    // The two cases that discard come first, so they run against the folders set above. "Return"
    // and "SAVE" must both store, each with folders of its own.
    const Case cases[] = {
        {"Cancel", [&] { click("qmlPreferencesBtnCancel"); }, false},
        {"Escape", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }, false},
        {"Return", [&] { QTest::keyClick(window.get(), Qt::Key_Return); }, true},
        {"SAVE", [&] { click("qmlPreferencesBtnSave"); }, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModels->preferences.showPreferences();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return property("qmlPreferencesBtnSave", "activeFocus").toBool(); }));
        const QString suffix = QString::number(++round);
        const QUrl chosen[] = {folder("/nd"), folder("/na"), folder("/nc"), folder("/n64"), folder("/n32")};
        const char* lines[] = {"qmlPreferencesDownloadLocation", "qmlPreferencesAppLocation", "qmlPreferencesContentLocation",
            "qmlPreferencesVst64Location", "qmlPreferencesVstLocation"};
        for (int i = 0; i < 5; ++i)
            choose(lines[i], QUrl(chosen[i].toString() + suffix));
        click("qmlPreferencesTab1");
        // Picks the opposite of the current value, so a save that ignored the choice would be
        // noticed.
        const bool usage = !viewModels->preferences.usageDataEnabled();
        click(usage ? "qmlPreferencesUsageYes" : "qmlPreferencesUsageNo");
        if (round == 1) {
            EXPECT_TRUE(waitUntil([&] { return item("qmlPreferences")->opacity() == 1.0; }));
            screenshot("preferences-settings");
        }
        click("qmlPreferencesTab0");
        // The clicks on tabs and options can take the focus away. The key cases need it on the
        // button again, so that Escape and Return arrive where a user's would.
        item("qmlPreferencesBtnSave")->forceActiveFocus();
        // Taken directly before closing, so the comparison below covers what the closing itself
        // does to the model.
        const QUrl before = viewModels->preferences.downloadLocation();
        const bool usageBefore = viewModels->preferences.usageDataEnabled();
        c.close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(shows("qmlPreferences"));
        PreferencesViewModel& p = viewModels->preferences;
        if (!c.saved) {
            EXPECT_EQ(p.downloadLocation(), before);
            EXPECT_EQ(p.usageDataEnabled(), usageBefore);
            continue;
        }
        EXPECT_EQ(p.downloadLocation(), QUrl("file:///nd" + suffix));
        EXPECT_EQ(p.appLocation(), QUrl("file:///na" + suffix));
        EXPECT_EQ(p.contentLocation(), QUrl("file:///nc" + suffix));
        EXPECT_EQ(p.vst64Location(), QUrl("file:///n64" + suffix));
        EXPECT_EQ(p.vstLocation(), QUrl("file:///n32" + suffix));
        EXPECT_EQ(p.usageDataEnabled(), usage);
        // Through the preferences connector into the configuration on its thread.
        settle();
        QUrl stored[5];
        // The configuration is read on the thread that owns it, and the values are copied into
        // locals there. The checks then run here, where a failure can name its line.
        onWorker([&] {
            stored[0] = configuration.downloadLocation();
            stored[1] = configuration.appLocation();
            stored[2] = configuration.contentLocation();
            stored[3] = configuration.vst64Location();
            stored[4] = configuration.vstLocation();
        });
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(stored[i], QUrl(chosen[i].toString() + suffix)) << lines[i];
    }
}

TEST_F(PanelsTest, EqualVstFoldersKeepSaveDisabledUntilOneChanges)
{
    signIn();
    setFolders(folder("/d"), folder("/a"), folder("/c"), folder("/v64"), folder("/v32"));
    viewModels->preferences.showPreferences();
    QCoreApplication::processEvents();
    EXPECT_TRUE(property("qmlPreferencesBtnSave", "enabled").toBool());
    EXPECT_EQ(property("qmlPreferencesHelpLine", "text").toString(), "Where will my AAX plug-ins be installed?");
    EXPECT_TRUE(waitUntil([&] { return item("qmlPreferences")->opacity() == 1.0; }));
    screenshot("preferences-file-locations");

    // The 64-bit folder becomes equal to the 32-bit one, "/v32". Both lines turn invalid, not just
    // the one that was changed, because either of them can resolve the clash.
    choose("qmlPreferencesVst64Location", folder("/v32"));
    EXPECT_FALSE(property("qmlPreferencesBtnSave", "enabled").toBool());
    EXPECT_EQ(property("qmlPreferencesHelpLine", "text").toString(), "VST 32 and VST 64 directories must be different");
    EXPECT_EQ(property("qmlPreferencesHelpLine", "color").value<QColor>(), QColor("#ee383f"));
    EXPECT_EQ(property("qmlPreferencesVst64Location", "state").toString(), "invalidLocation");
    EXPECT_EQ(property("qmlPreferencesVstLocation", "state").toString(), "invalidLocation");
    screenshot("preferences-equal-vst-folders");
    // Return is sent to the panel as well, since a disabled button alone would not show that the
    // keyboard path is closed too.
    item("qmlPreferencesBtnSave")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(shows("qmlPreferences")) << "Return saves nothing either";
    EXPECT_EQ(viewModels->preferences.vst64Location(), folder("/v64"));

    // This time the other line changes. With "/v32" against "/other" the pair differs again, so
    // the check has to look at both lines whichever one was edited.
    choose("qmlPreferencesVstLocation", folder("/other"));
    EXPECT_TRUE(property("qmlPreferencesBtnSave", "enabled").toBool());
    EXPECT_EQ(property("qmlPreferencesVstLocation", "state").toString(), "");
}

TEST_F(PanelsTest, AFolderLineShowsThePathAsTheUserKnowsIt)
{
    signIn();
    viewModels->preferences.showPreferences();
    QCoreApplication::processEvents();
    // Percent escapes are decoded once: "%20" becomes a space and "100%25" becomes "100%". A URL
    // with a host turns into a network path with two leading slashes.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/u/My%20Music", "/home/u/My Music"},
        {"file:///home/u/100%25", "/home/u/100%"},
        {"file://share/music", "//share/music"},
    };
    // Looked up inside the download line and not in the whole window, so that the text belongs to
    // the line whose folder is chosen below.
    QQuickItem* path = item("qmlPreferencesDownloadLocation")->findChild<QQuickItem*>("qmlFileLocationPath");
    ASSERT_NE(path, nullptr);
    for (const auto& [url, shown] : cases) {
        choose("qmlPreferencesDownloadLocation", QUrl(url));
        EXPECT_EQ(path->property("text").toString(), shown) << url;
    }
}

TEST_F(PanelsTest, TheSelfUpdateViewShowsItsStateAndRetriesOnlyAfterAnError)
{
    // Set before the window opens, so that the welcome screen does not stand in front of the view
    // under test. makeUpToDate is left out on purpose here, which keeps the self-update view
    // showing.
    onWorker([&] { configuration.setHideWelcomeScreen(true); });
    open();
    ASSERT_TRUE(shows("qmlSelfUpdate"));
    QSignalSpy retried(&viewModels->selfUpdate, &SelfUpdateViewModel::retryRequested);
    struct Case {
        const char* title;
        const char* message;
        float progress;
        const char* error;
        const char* percent;
        const char* note;
        const char* screenshot;
    };
    const char* restart = "Orvane will restart automatically when the download is finished.";
    // The progress values cover rounding and both ends: 0.426 shows as 43 %, 2.5 is held at 100 %
    // and -1 at 0 %. The failing case comes last, so the final count of one retry also covers the
    // three cases before it.
    const Case cases[] = {
        {"Updating Orvane", "Downloading", 0.426f, "", "43 %", restart, "self-update"},
        {"Updating Orvane", "Downloading", 2.5f, "", "100 %", restart, nullptr},
        {"Updating Orvane", "Downloading", -1.0f, "", "0 %", restart, nullptr},
        {"Update failed", "Download failed", 0.3f, "The connection was lost.", "30 %", "The connection was lost.",
            "self-update-error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SelfUpdateViewModel& model = viewModels->selfUpdate;
        model.setTitle(c.title);
        model.setMessage(c.message);
        model.setProgress(c.progress);
        model.setError(c.error);
        QCoreApplication::processEvents();
        // A non-empty error text is what makes the view a failed one: it replaces the restart
        // note, colours the message red and brings up the retry button.
        const bool failed = *c.error != '\0';
        EXPECT_EQ(property("qmlSelfUpdateTitle", "text").toString(), c.title);
        EXPECT_EQ(property("qmlSelfUpdateMessage", "text").toString(), c.message);
        EXPECT_EQ(property("qmlSelfUpdatePercent", "text").toString(), c.percent);
        EXPECT_EQ(property("qmlSelfUpdateNote", "text").toString(), c.note);
        EXPECT_EQ(property("qmlSelfUpdateMessage", "color").value<QColor>(), failed ? QColor("#ee383f") : QColor("#4D000000"));
        // The fill runs inside the bar, whose usable width is two pixels less than its outer
        // width. It is clamped as the percentage is, so 2.5 fills the bar completely, and half a
        // pixel of rounding is tolerated.
        const double bar = property("qmlSelfUpdateBar", "width").toDouble() - 2;
        EXPECT_NEAR(property("qmlSelfUpdateBarFill", "width").toDouble(), bar * std::clamp(c.progress, 0.0f, 1.0f), 0.5);
        EXPECT_EQ(shows("qmlSelfUpdateBtnRetry"), failed);
        if (c.screenshot)
            screenshot(c.screenshot);
        if (failed) {
            click("qmlSelfUpdateBtnRetry");
            EXPECT_EQ(retried.count(), 1);
        }
    }
    EXPECT_EQ(retried.count(), 1);
}

TEST_F(PanelsTest, TheAboutDialogShowsTheTextsOpensItsLinksAndClosesOnAClick)
{
    // Set up before the dialog opens, so no link of this test can reach the real desktop.
    LinkRecorder recorder;
    open();
    viewModels->about.setTeam("Ann Example, Bo Sample");
    window->showAboutDialog();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shows("qmlAboutDialog"));
    window->showAboutDialog();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("qmlAboutDialog")) << "a second request leaves it open";
    EXPECT_FALSE(viewModels->about.version().isEmpty());
    EXPECT_EQ(property("qmlAboutVersion", "text").toString(), viewModels->about.version());
    EXPECT_EQ(property("qmlAboutTeam", "text").toString(), "Ann Example, Bo Sample");
    EXPECT_EQ(property("qmlAboutCopyrightText", "text").toString(), viewModels->about.copyright());
    // The dialog fades in, and a picture taken earlier would show it half transparent.
    EXPECT_TRUE(waitUntil([&] { return item("qmlAboutDialog")->opacity() == 1.0; }));
    screenshot("about-copyright");

    click("qmlAboutTab1");
    EXPECT_TRUE(shows("qmlAboutDialog")) << "the tabs take their own clicks";
    ASSERT_TRUE(shows("qmlAboutAcknowledgements"));
    screenshot("about-acknowledgements");
    QQuickItem* notice = item("qmlAboutAriaNotice");
    // Emits the text's own signal as a click on a link would. "licence:" is turned into the path
    // of the licence file, the web link passes as it is, and the local program is dropped, which
    // leaves two of three.
    for (const char* link : {"licence:", "https://aria2.github.io/", "file:///usr/bin/xterm"})
        QMetaObject::invokeMethod(notice, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(recorder.opened.size(), 2);
    // The licence of the download program lies beside the built program.
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(viewModels->about.ariaLicenseFile()));
    EXPECT_TRUE(QFileInfo(recorder.opened[0].toLocalFile()).isFile()) << recorder.opened[0].toString().toStdString();
    EXPECT_EQ(recorder.opened[1], QUrl("https://aria2.github.io/"));

    click("qmlMainForm");
    EXPECT_FALSE(shows("qmlAboutDialog"));
}

TEST_F(PanelsTest, TheHeadersLogosOpenTheAboutDialogAndEscapeClosesIt)
{
    signIn();
    // Both logos are tried in one window, so the second round also depends on Escape having
    // released the frame: under "popupEnabled" the header would not take the click.
    for (const char* trigger : {"qmlHeaderLogo", "qmlHeaderProductLogo"}) {
        SCOPED_TRACE(trigger);
        click(trigger);
        ASSERT_TRUE(shows("qmlAboutDialog"));
        EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupEnabled");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(shows("qmlAboutDialog"));
        EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupDisabled");
    }
}

TEST_F(PanelsTest, TheBannerShowsOnlyCompleteMessagesInTheirSeverity)
{
    signIn();
    using S = ErrorWarningViewModel;
    struct Case {
        LogMessage message;
        bool shown;
        const char* glyph;
        const char* bar;
        const char* screenshot;
    };
    // A message needs a severity, a title and a description, and the first three cases lack one
    // each. Error, warning and critical share glyph and colour; information has its own.
    const Case cases[] = {
        {{S::None, "Title", "Text"}, false, nullptr, nullptr, nullptr},
        {{S::Error, "", "Text"}, false, nullptr, nullptr, nullptr},
        {{S::Error, "Title", ""}, false, nullptr, nullptr, nullptr},
        {{S::Error, "Installation failed", "The disk is full."}, true, "y", "#ee383f", "banner-error"},
        {{S::Warning, "Careful", "Low disk space."}, true, "y", "#ee383f", nullptr},
        {{S::Critical, "Broken", "Start again."}, true, "y", "#ee383f", nullptr},
        {{S::Information, "Installed", "Product A is ready."}, true, "j", "#42a814", "banner-information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.title.toStdString() + "/" + c.message.description.toStdString());
        // Clears what the previous case left, so that a shown banner can come from this message
        // alone.
        QMetaObject::invokeMethod(item("qmlErrorWarning"), "hide");
        post(c.message);
        EXPECT_EQ(bannerShown(), c.shown);
        if (!c.shown)
            continue;
        // The card slides in after the banner counts as shown. Waiting for y to reach 0 gives the
        // screenshot the card in its final place.
        EXPECT_TRUE(waitUntil([&] { return property("qmlErrorWarningCard", "y").toDouble() == 0.0; }));
        EXPECT_EQ(property("qmlErrorWarningTitle", "text").toString(), c.message.title);
        EXPECT_EQ(property("qmlErrorWarningDescription", "text").toString(), c.message.description);
        EXPECT_EQ(property("qmlErrorWarningGlyph", "text").toString(), c.glyph);
        EXPECT_EQ(property("qmlErrorWarningBar", "color").value<QColor>(), QColor(c.bar));
        // An information banner closes by itself and therefore has no close button.
        EXPECT_EQ(shows("qmlErrorWarningClose"), c.message.severity != S::Information);
        if (c.screenshot)
            screenshot(c.screenshot);
    }

    // The others stay until closed.
    post({S::Error, "Installation failed", "The disk is full."});
    QTest::qWait(300);
    EXPECT_TRUE(bannerShown());
    click("qmlErrorWarningClose");
    EXPECT_FALSE(bannerShown());
}

TEST_F(PanelsTest, AnInformationBannerClosesByItselfUnlessThePointerRestsOnIt)
{
    signIn();
    QQuickItem* banner = item("qmlErrorWarning");
    // The five seconds shortened to one, so the test waits less.
    banner->setProperty("autoCloseInterval", 1000);
    post({ErrorWarningViewModel::Information, "Installed", "Product A is ready."});
    ASSERT_TRUE(bannerShown());
    EXPECT_TRUE(waitUntil([&] { return !bannerShown(); }, 3000));

    post({ErrorWarningViewModel::Information, "Installed", "Product B is ready."});
    // The card must have arrived before the pointer moves, because the target point is computed
    // from where the title lies at that moment.
    ASSERT_TRUE(waitUntil([&] { return property("qmlErrorWarningCard", "y").toDouble() == 0.0; }));
    moveTo("qmlErrorWarningTitle");
    // Longer than the interval of 1000 ms, so a timer that kept running under the pointer would
    // have closed the banner by now.
    QTest::qWait(1200);
    EXPECT_TRUE(bannerShown()) << "kept while the pointer is over it";
    moveTo("qmlMainHeader");
    // By now at least 1500 ms have passed since the banner came up. It can still be open here if
    // leaving it starts the full second again.
    QTest::qWait(300);
    EXPECT_TRUE(bannerShown()) << "the full time again after the pointer left";
    EXPECT_TRUE(waitUntil([&] { return !bannerShown(); }, 3000));
}

TEST_F(PanelsTest, TheBannerOpensOnlyWebLinksAndShowsTheCloseRefusal)
{
    LinkRecorder recorder;
    signIn();
    post({ErrorWarningViewModel::Warning, "See", "Read <a href=\"https://www.velmora.com/help\">this</a>.", Qt::RichText});
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(property("qmlErrorWarningDescription", "textFormat").toInt(), int(Qt::RichText));
    QQuickItem* description = item("qmlErrorWarningDescription");
    // Both links are activated in the same way and the recorder takes both schemes, so the single
    // entry expected below shows that the banner drops the local one.
    for (const char* link : {"https://www.velmora.com/help", "file:///usr/bin/xterm"})
        QMetaObject::invokeMethod(description, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl("https://www.velmora.com/help")}));

    // Hidden first, so that the banner seen below is the one about closing and not the warning
    // still standing.
    QMetaObject::invokeMethod(item("qmlErrorWarning"), "hide");
    // A non-zero processing state makes the window refuse to close and explain why in the banner.
    // It goes back to zero at the end, so that the state does not outlast the check.
    installer.setProcessingState(1);
    window->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(property("qmlErrorWarningTitle", "text").toString(), "Cannot close right now");
    EXPECT_EQ(property("qmlErrorWarningGlyph", "text").toString(), "y");
    installer.setProcessingState(0);
}

TEST_F(PanelsTest, TheUserMenuFitsTheNameOpensThePreferencesAndSignsOut)
{
    struct Case {
        const char* user;
        int width;
        int leftEdgeFromRight;
    };
    // Under its button: its left edge 257 or 167 pixels from the window's right edge, so that
    // with either width its right edge is 17 pixels from the window's.
    for (const Case& c : {Case{"someone@example.org", 240, 257}, Case{"", 150, 167}}) {
        SCOPED_TRACE(c.user);
        // The name is stored on the configuration's thread before signing in, so that it is there
        // when the menu is filled.
        onWorker([&] { configuration.setLastLoggedInUsername(c.user); });
        signIn();
        openUserMenu();
        EXPECT_EQ(property("qmlUserMenu", "width").toInt(), c.width);
        QQuickItem* menu = item("qmlUserMenu");
        EXPECT_EQ(int(window->width() - menu->mapToScene(QPointF(0, 0)).x()), c.leftEdgeFromRight);
        EXPECT_EQ(int(window->width() - menu->mapToScene(QPointF(menu->width(), 0)).x()), 17);
        EXPECT_EQ(property("qmlUserMenuUserName", "text").toString(), c.user);
        if (*c.user)
            screenshot("user-menu");
        // A click elsewhere in the frame closes it.
        click("qmlSidebar");
        EXPECT_FALSE(property("qmlUserMenu", "open").toBool());
    }

    QSignalSpy loggedOut(&viewModels->login, &LogInViewModel::logOutTriggered);
    post({ErrorWarningViewModel::Error, "Installation failed", "The disk is full."});
    ASSERT_TRUE(bannerShown());
    openUserMenu();
    click("qmlUserMenuLogOut");
    // One click has to yield one request. It also takes the banner and the menu away, although the
    // authentication state has not been changed by the test.
    EXPECT_EQ(loggedOut.count(), 1);
    EXPECT_FALSE(bannerShown());
    EXPECT_FALSE(property("qmlUserMenu", "open").toBool());
}

TEST_F(PanelsTest, SigningOutHidesTheBanner)
{
    signIn();
    post({ErrorWarningViewModel::Error, "Installation failed", "The disk is full."});
    ASSERT_TRUE(bannerShown());
    // The state changes without the menu's log-out entry being used, so the banner has to react to
    // the state itself.
    viewModels->login.setAuthenticationState(LogInViewModel::NotAuthenticated);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bannerShown());
}

#include "panels_test.moc"
