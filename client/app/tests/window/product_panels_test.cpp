// What a product opens in a real window: the detail panel with its tabs and changes, the
// re-install menu, and the relocation and batch relocation dialogs.
#include "WindowHarness.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

// Builds a row whose identity follows from n: product(2, 26) is named "Product 2", has download id
// 3 and upidOf(2). The other fields are the same for each row, so a test overrides just the fields
// it is about. The available version 1.4.0 differs from the installed 1.2.3, which lets a check
// tell which of the two a panel shows.
DownloadListModel::Download product(int n, int status)
{
    DownloadListModel::Download d;
    d.downloadId = zel::commons::DownloadID(std::uint64_t(n + 1));
    d.name = QStringLiteral("Product %1").arg(n);
    d.status = status;
    d.version = "1.4.0";
    d.installedVersion = "1.2.3";
    d.totalBytes = 1536ull * 1024 * 1024;
    d.downloadBytes = 1024ull * 1024 * 1024;
    d.company = "Velmora";
    d.vendor = "Velmora";
    d.upid = upidOf(n);
    d.cardIcon = "qrc:/images/VB_artwork.png";
    d.cardIconHiRes = "qrc:/images/VB_artwork.png";
    d.headerBackgroundColor = "#336699";
    // The bold tag and the image give the detail panel's text something to keep and something to
    // drop; the panel test looks for "img" in the result.
    d.descriptionShort = "<p>A <b>fine</b> product. <img src=\"http://127.0.0.1:1/track.png\"></p>";
    return d;
}

// Records the links that reach the desktop, by scheme.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Qt looks the handler up by name at run time, so the string "open" has to match the slot
    // below, and the class needs Q_OBJECT. With "file" registered too, a local link that slips
    // through is recorded here instead of starting a program.
    LinkRecorder()
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // URL handlers are registered for the whole process, so they are taken back here to keep the
    // recorder's effect within the test that owns it.
    ~LinkRecorder() override
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Fixture for the product tests. Its helpers pair an action with the event processing or waiting
// it needs, so that a check placed right after a helper sees the updated window.
class ProductPanelsTest : public WindowTest {
protected:
    // Leaves the window open, signed in and in list view, ready for rows to be applied. The first
    // installation counts as confirmed, so its dialog does not come between a click and its
    // result; the re-install test turns that flag back off.
    void signIn()
    {
        makeUpToDate();
        open();
        viewModels->preferences.setFirstInstallationConfirmed(true);
        viewModels->preferences.setListViewStyle(PreferencesViewModel::List);
        viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
        QCoreApplication::processEvents();
    }
    // The item is dereferenced without a null check, so it must exist when this is called. Use
    // maybeItem for items that may be gone.
    QString text(const QString& name) { return named(name)->property("text").toString(); }
    // Hands a folder to the item's own "choose" function in place of a file dialog. A function
    // written in QML without typed parameters takes QVariant arguments, so the URL is wrapped
    // twice: as a value and as the argument type.
    void choose(QQuickItem* line, const QUrl& chosen)
    {
        QMetaObject::invokeMethod(line, "choose", Q_ARG(QVariant, QVariant(chosen)));
        QCoreApplication::processEvents();
    }
    // Clicks reach the entries only inside the menu's clipped height, so this waits for its full height.
    void openMenu(const QString& actionButton)
    {
        clickOn(named(actionButton));
        EXPECT_TRUE(waitUntil([&] {
            // Both items are looked up again on each pass, because the menu may not exist yet on
            // the first ones and a pointer kept from an earlier menu would be stale.
            QQuickItem* menu = maybeItem("qmlRelocateReinstallMenu");
            QQuickItem* box = maybeItem("qmlRelocateReinstallMenuBox");
            return menu && box && box->height() == menu->property("fullHeight").toDouble();
        }));
    }
    // The changelog connector answers the panel's own request from the development service first.
    void waitForChangelogAnswer()
    {
        // Any state but RetrievingState ends the wait, so this also works for a panel that sent no
        // request. The result is dropped: running out of time here does not fail the test by
        // itself.
        waitUntil([&] { return viewModels->changelog.state() != ChangelogViewModel::RetrievingState; });
        QCoreApplication::processEvents();
    }
};

} // namespace

// Opens the same product from each of the three sections, so the differences in tabs, version and
// buttons come from the section alone. A second part then covers the website link, a partner's
// product and leaving the section with a panel open.
TEST_F(ProductPanelsTest, TheDetailPanelShowsEachSectionsTabsAndGoesAgain)
{
    LinkRecorder links;
    signIn();
    auto plain = product(0, 0);
    plain.website = "https://www.velmora.com/products/0";
    // The second row takes the other branch of several rules at once: a vendor that differs from
    // the company, no icon, a size of zero and a website that is not a web address.
    auto partner = product(1, 0);
    partner.vendor = "Small Maker";
    partner.cardIcon.clear();
    partner.cardIconHiRes.clear();
    partner.totalBytes = 0;
    partner.website = "file:///usr/bin/xterm";
    installedProducts.apply({plain, partner});
    updates.apply({plain, partner});
    fullProducts.apply({plain, partner});
    // The spy lives through the whole loop and is not cleared, so its count has to go 1, 2, 3 as
    // the panels open.
    QSignalSpy opened(&viewModels->usageLog, &UsageLogViewModel::productDetailViewOpened);
    struct Case {
        int index;
        const char* prefix;
        QStringList tabs;
        const char* first;
    };
    // Updates lists its changes first and opens on them. Products that are not installed have no
    // path tab.
    const Case cases[] = {{0, "installedProducts", {"description", "path", "changes"}, "description"},
        {1, "updates", {"description", "changes", "path"}, "changes"}, {2, "fullProducts", {"description", "changes"}, "description"}};
    int panels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        showSection(c.index);
        clickOn(named(QString::fromLatin1(c.prefix) + "Row0Name"));
        QQuickItem* panel = named("qmlPDVDialog");
        EXPECT_EQ(panel->property("tabs").toStringList(), c.tabs);
        EXPECT_EQ(panel->property("currentTab").toString(), c.first);
        // The updates panel starts on its changes, so the tab is set by hand before the
        // description is read. The count checked below also shows that switching tabs does not
        // report another opening.
        panel->setProperty("currentTab", "description");
        QCoreApplication::processEvents();
        EXPECT_EQ(opened.count(), ++panels);
        EXPECT_EQ(panel->property("headerColor").value<QColor>(), QColor("#336699"));
        // The item disabled behind the panel differs by section: index 2 uses a view with its own
        // name, while the others use the list, such as "installedProductsList".
        const QString listName = c.index == 2 ? QStringLiteral("qmlViewNotInstalledProducts") : QString::fromLatin1(c.prefix) + "List";
        EXPECT_FALSE(named(listName)->isEnabled()) << "one panel at a time";
        // The installed section shows the version on the machine, 1.2.3; the other two show the
        // one on offer, 1.4.0.
        EXPECT_EQ(text("qmlPDVVersion"), c.index == 0 ? "1.2.3" : "1.4.0");
        EXPECT_EQ(named("qmlPDVMainButton")->isVisible(), c.index == 0);
        EXPECT_EQ(named("qmlPDVAgreement")->isVisible(), c.index == 2);
        EXPECT_EQ(named("qmlPDVSize")->isVisible(), c.index != 0);
        EXPECT_EQ(text("qmlPDVCompanyValue"), "Velmora");
        EXPECT_EQ(named("qmlPDVCompany")->property("label").toString(), "Vendor:");
        // The service's image is dropped: nothing is fetched from an address in a description.
        EXPECT_FALSE(text("qmlPDVDescription").contains("img"));
        waitForChangelogAnswer();
        // The panel slides in and rests 400 from the right edge, at x = 600 in a dialog 1000 wide.
        // Waiting for that gives a stable screenshot and leaves the point clicked below on the
        // veil, provided the window is wider than 700.
        EXPECT_TRUE(waitUntil([&] { return named("qmlPDVPanel")->x() == panel->width() - 400; }));
        screenshot(QStringLiteral("detail-panel-%1").arg(c.prefix));
        // A click on the veil closes at once; the panel goes after its animation.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QCoreApplication::processEvents();
        EXPECT_TRUE(named(listName)->isEnabled()) << "enabled again as soon as it closes";
        EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlPDVDialog") == nullptr; }));
    }

    // Opening and closing three panels must not have followed a link, so the list starts empty for
    // the click below.
    EXPECT_TRUE(links.opened.isEmpty());
    showSection(2);
    clickOn(named("fullProductsRow0Name"));
    clickOn(named("qmlPDVCompanyLink"));
    EXPECT_EQ(links.opened, (QList<QUrl>{QUrl("https://www.velmora.com/products/0")}));
    waitForChangelogAnswer();
    clickOn(named("qmlPDVClose"));
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlPDVDialog") == nullptr; }));

    // Without a card icon the header is dark; another maker is a partner; "0 Bytes" shows no size.
    showSection(2);
    clickOn(named("fullProductsRow1Name"));
    EXPECT_EQ(named("qmlPDVDialog")->property("headerColor").value<QColor>(), QColor("#1d2022"));
    EXPECT_FALSE(named("qmlPDVSize")->isVisible());
    // The company is still "Velmora"; it is the differing vendor that turns the label from
    // "Vendor:" into "Partner:" and adds the separate vendor line.
    EXPECT_EQ(named("qmlPDVCompany")->property("label").toString(), "Partner:");
    EXPECT_EQ(named("qmlPDVVendor")->isVisible(), true);
    EXPECT_EQ(text("qmlPDVVendorValue"), "Small Maker");
    clickOn(named("qmlPDVCompanyLink"));
    // This row's website is a file address. The recorder handles that scheme as well, so a size
    // that stays at 1 shows the click was stopped before it reached the desktop.
    EXPECT_EQ(links.opened.size(), 1) << "only web addresses open";
    waitForChangelogAnswer();
    // Hiding the section destroys an open panel and enables the list again.
    showSection(0);
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlPDVDialog") == nullptr; }));
    showSection(2);
    EXPECT_TRUE(named("qmlViewNotInstalledProducts")->isEnabled());
}

// First checks which version range each section requests, then sets the changelog's states by hand
// to see what the tab shows for each.
TEST_F(ProductPanelsTest, TheChangesTabAsksForTheRightVersionsAndShowsEachState)
{
    LinkRecorder links;
    signIn();
    QSignalSpy asked(&viewModels->changelog, &ChangelogViewModel::changelogRetrievalStarted);
    struct Case {
        int index;
        const char* prefix;
        const char* installed;
        const char* version;
        bool upid;
        // Holds the product, the first version and the last version expected in the request. An
        // empty list means that no request may be sent.
        QStringList request;
    };
    // An update asks for what came after the installed version: 1.2.3 gives a start of 1.2.4,
    // while the two-part 1.2 is passed on unchanged. The other sections leave the start empty and
    // end at the version they show, 1.2.3 when installed and 1.4.0 when not. Without a product id
    // nothing is asked.
    const Case cases[] = {
        {1, "updates", "1.2.3", "1.4.0", true, {upidOf(0), "1.2.4", "1.4.0"}},
        {1, "updates", "1.2", "1.4.0", true, {upidOf(0), "1.2", "1.4.0"}},
        {0, "installedProducts", "1.2.3", "1.4.0", true, {upidOf(0), "", "1.2.3"}},
        {2, "fullProducts", "", "1.4.0", true, {upidOf(0), "", "1.4.0"}},
        {2, "fullProducts", "", "1.4.0", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prefix << " " << c.installed << " upid " << c.upid);
        auto row = product(0, 0);
        row.installedVersion = c.installed;
        row.version = c.version;
        if (!c.upid)
            row.upid.clear();
        DownloadListModel& list = c.index == 0 ? installedProducts : c.index == 1 ? updates
                                                                                  : fullProducts;
        list.apply({row});
        showSection(c.index);
        // Cleared after the section is shown and before the click, so the count below belongs to
        // this panel alone.
        asked.clear();
        clickOn(named(QString::fromLatin1(c.prefix) + "Row0Name"));
        // For updates this tab is already the current one, and exactly one request is still
        // expected, so setting it again must not ask twice.
        named("qmlPDVDialog")->setProperty("currentTab", "changes");
        if (c.request.isEmpty()) {
            EXPECT_EQ(asked.count(), 0);
            EXPECT_TRUE(named("qmlPDVChangesFailed")->isVisible());
            EXPECT_EQ(text("qmlPDVChangesFailed"), "There is no change information for this release/version.");
        } else {
            // Stops the test on a wrong count, because the next line reads the first recorded
            // signal.
            ASSERT_EQ(asked.count(), 1);
            EXPECT_EQ((QStringList{asked[0][0].toString(), asked[0][1].toString(), asked[0][2].toString()}), c.request);
        }
        waitForChangelogAnswer();
        clickOn(named("qmlPDVClose"));
        EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlPDVDialog") == nullptr; }));
    }

    // Each state of the tab's own request.
    showSection(2);
    // The last case cleared the product id, so a complete row is put back for the panel to have
    // something to ask about.
    fullProducts.apply({product(0, 0)});
    clickOn(named("fullProductsRow0Name"));
    named("qmlPDVDialog")->setProperty("currentTab", "changes");
    // The panel's own request has to be answered first; a late answer would overwrite the states
    // set by hand below.
    waitForChangelogAnswer();
    ChangelogViewModel& changelog = viewModels->changelog;
    changelog.setState(ChangelogViewModel::RetrievingState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(named("qmlPDVChangesBusy")->isVisible());
    changelog.setChangelog("<p>Fixed <a href=\"https://www.velmora.com/notes\">this</a>.</p><img src=\"file:///etc/passwd\">");
    changelog.setState(ChangelogViewModel::RetrievedState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(named("qmlPDVChangesText")->isVisible());
    EXPECT_FALSE(text("qmlPDVChangesText").contains("passwd"));
    screenshot("detail-panel-changes");
    QQuickItem* changes = named("qmlPDVChangesText");
    // Emits the text item's signal directly, which avoids having to find the link's position in
    // the laid-out text. Of the two addresses, the web one alone may reach the recorder.
    for (const char* link : {"https://www.velmora.com/notes", "file:///usr/bin/xterm"})
        QMetaObject::invokeMethod(changes, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
    EXPECT_EQ(links.opened, (QList<QUrl>{QUrl("https://www.velmora.com/notes")}));
    changelog.setState(ChangelogViewModel::FailedState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(named("qmlPDVChangesFailed")->isVisible());
    // Idle is the state in which none of the tab's three views shows, unlike a failure, which has
    // its own message.
    changelog.setState(ChangelogViewModel::IdleState);
    QCoreApplication::processEvents();
    EXPECT_FALSE(named("qmlPDVChangesFailed")->isVisible());
    EXPECT_FALSE(named("qmlPDVChangesText")->isVisible());
    EXPECT_FALSE(named("qmlPDVChangesBusy")->isVisible());
}

// Walks through three kinds of rows: a broken one with a reason, a working one and a broken
// library without an installer. It ends with the menu's placement at the bottom of a long list.
TEST_F(ProductPanelsTest, TheReinstallMenuOffersWhatTheRowAllowsAndReinstallsThroughTheGuard)
{
    signIn();
    // Undoes what signIn set, so that re-installing has to pass the first installation dialog.
    viewModels->preferences.setFirstInstallationConfirmed(false);
    // The flag reaches the configuration and comes back before the first click.
    settle();
    auto broken = product(0, 26);
    broken.failureReason = "The content folder is missing.";
    auto fine = product(1, 0);
    auto library = product(2, 26);
    library.artifactAvailable = false;
    QVector<DownloadListModel::Download> rows{broken, fine, library};
    // Adds rows 3 to 39, which makes 40 in all, so the last row has to be scrolled to.
    for (int i = 3; i < 40; ++i)
        rows << product(i, 0);
    installedProducts.apply(rows);
    showSection(0);
    QStringList calls;
    QObject::connect(&viewModels->downloader, &DeploymentOrchestratorViewModel::reinstallModelUpdateRequested,
        [&](zel::commons::UPID upid, bool reinstall) {
            // The flag is written as a number, so a re-install of the first product is recorded as
            // its id followed by " 1".
            calls << QStringLiteral("%1 %2").arg(QString::fromStdString(upid.toString())).arg(reinstall);
        });

    openMenu("installedProductsRow0Action");
    EXPECT_EQ(text("qmlRelocateReinstallMenuText"), "The content folder is missing.");
    EXPECT_TRUE(named("qmlRelocateReinstallMenuReinstall")->isVisible());
    EXPECT_TRUE(named("qmlRelocateReinstallMenuRelocate")->isVisible());
    EXPECT_FALSE(named("qmlRelocateReinstallMenu")->property("above").toBool());
    QTest::qWait(120);
    screenshot("reinstall-menu");
    clickOn(named("qmlRelocateReinstallMenuReinstall"));
    // The menu fades out before the guard opens its dialog: on a loaded machine that takes a while.
    ASSERT_TRUE(waitUntil([&] { return shows("qmlFirstInstallationDialog"); })) << "re-installing goes through the guard";
    click("qmlFirstInstallationBtnConfirm");
    // Exactly one entry: confirming the dialog passes the request on once, with the re-install
    // flag set.
    EXPECT_EQ(calls, (QStringList{upidOf(0) + " 1"}));
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlRelocateReinstallMenu") == nullptr; }));

    // With status 0 and no failure reason, the menu falls back to a general text that names the
    // product, and it offers no relocation.
    openMenu("installedProductsRow1Action");
    EXPECT_EQ(text("qmlRelocateReinstallMenuText"),
        "If you experience trouble using Product 1, you can try to solve these issues by reinstalling the latest version.");
    EXPECT_FALSE(named("qmlRelocateReinstallMenuRelocate")->isVisible());
    // A click near the bottom edge lands outside the menu, which has to close it without a choice.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(window->width() / 2, window->height() - 5));
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlRelocateReinstallMenu") == nullptr; }));

    // A library without an installer relocates through the library dialog.
    openMenu("installedProductsRow2Action");
    EXPECT_FALSE(named("qmlRelocateReinstallMenuReinstall")->isVisible());
    clickOn(named("qmlRelocateReinstallMenuRelocate"));
    ASSERT_TRUE(shows("qmlLibraryInstallDialog"));
    // The library installation dialog is reused here, and its confirm button is labelled for
    // relocating.
    EXPECT_EQ(text("qmlLibraryInstallDialogBtnConfirm"), "RELOCATE");
    click("qmlLibraryInstallDialogBtnCancel");

    // Near the section's bottom the menu opens above its button.
    QQuickItem* list = named("installedProductsList");
    // A list view estimates its length from the rows created so far, so one jump may stop short of
    // the end. The jump is repeated until the list reports its end and the last row's button
    // exists.
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QCoreApplication::processEvents();
        return list->property("atYEnd").toBool() && maybeItem("installedProductsRow39Action") != nullptr;
    }));
    QTest::qWait(100);
    openMenu("installedProductsRow39Action");
    EXPECT_TRUE(named("qmlRelocateReinstallMenu")->property("above").toBool());
}

// Follows one product with two broken folders out of four, from the checks made on opening,
// through an error and a new choice, to the request that is sent.
TEST_F(ProductPanelsTest, TheRelocationDialogChecksEachBrokenFolderAndCarriesTheChoice)
{
    signIn();
    auto broken = product(0, 26);
    // The name contains markup characters, to show that the title displays them literally while
    // the dialog's text, which is rich text, escapes them.
    broken.name = "Keys & <b>Co</b>";
    broken.contentDir = "file:///old/content";
    broken.installDir = "file:///old/app";
    broken.installDirVst = "file:///old/vst";
    broken.installDirVst64 = "file:///old/vst64";
    // The content and 64-bit VST folders are marked broken, so those two are checked on opening.
    // The install folder is not, and its spy has to stay at zero.
    broken.contentDirBroken = true;
    broken.installDirVst64Broken = true;
    installedProducts.apply({broken});
    showSection(0);
    ProductRelocationViewModel& relocation = viewModels->productRelocation;
    // A leftover error that the new dialog must clear, since the relocation model outlives each
    // dialog.
    relocation.setInstallError("left from before");
    QSignalSpy content(&relocation, &ProductRelocationViewModel::libraryPathValidationRequested);
    QSignalSpy install(&relocation, &ProductRelocationViewModel::installPathValidationRequested);
    QSignalSpy vst64(&relocation, &ProductRelocationViewModel::vst64PathValidationRequested);
    QList<QStringList> relocations;
    QObject::connect(&relocation, &ProductRelocationViewModel::relocateProductRequested,
        [&](zel::commons::UPID upid, const QUrl& c, const QUrl& i, const QUrl& v, const QUrl& v64) {
            // The order is product id, content, install, VST and 64-bit VST; the comparison at the
            // end relies on it.
            relocations << QStringList{QString::fromStdString(upid.toString()), c.toString(), i.toString(), v.toString(),
                v64.toString()};
        });

    openMenu("installedProductsRow0Action");
    clickOn(named("qmlRelocateReinstallMenuRelocate"));
    ASSERT_TRUE(shows("qmlRelocateDialog"));
    EXPECT_EQ(relocation.installError(), "") << "errors reset on creation";
    ASSERT_EQ(content.count(), 1);
    EXPECT_EQ(content[0][1].toUrl(), QUrl("file:///old/content"));
    EXPECT_EQ(install.count(), 0);
    EXPECT_EQ(vst64.count(), 1);
    EXPECT_EQ(text("qmlRelocateDialogTitle"), "RELOCATE KEYS & <B>CO</B>");
    EXPECT_TRUE(text("qmlRelocateDialogText").contains("Keys &amp; &lt;b&gt;Co&lt;/b&gt;"));
    EXPECT_TRUE(named("qmlRelocateDialogContent")->isVisible());
    EXPECT_FALSE(named("qmlRelocateDialogInstall")->isVisible());

    // Lets the checks sent on opening be answered first, so that their results do not replace the
    // error set next.
    settle();
    relocation.setContentError("No content of Keys in this folder.");
    QCoreApplication::processEvents();
    EXPECT_FALSE(property("qmlRelocateDialogBtnRelocate", "enabled").toBool());
    EXPECT_EQ(property("qmlRelocateDialogContent", "state").toString(), "invalidLocation");
    EXPECT_EQ(text("qmlRelocateDialogError0"), "No content of Keys in this folder.");
    screenshot("relocation-dialog");
    // A newly chosen folder is checked again, which brings the content count from 1 to 2.
    choose(named("qmlRelocateDialogContent"), folder("/new/content"));
    EXPECT_EQ(content.count(), 2);
    // The relocation model answers the checks of these made-up folders; the test then plays valid ones.
    settle();
    relocation.resetErrors();
    QCoreApplication::processEvents();
    EXPECT_TRUE(property("qmlRelocateDialogBtnRelocate", "enabled").toBool());
    click("qmlRelocateDialogBtnRelocate");
    ASSERT_EQ(relocations.size(), 1);
    // The chosen content folder replaces the old one, and the other three go along unchanged,
    // including the 64-bit VST folder that was marked broken but not chosen anew.
    EXPECT_EQ(relocations[0], (QStringList{upidOf(0), "file:///new/content", "file:///old/app", "file:///old/vst", "file:///old/vst64"}));
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlRelocateDialog") == nullptr; }));
}

// Drives the batch view model by hand through its states and compares the dialog's texts and
// buttons with a table, then sends a chosen folder through verification and relocation.
TEST_F(ProductPanelsTest, TheBatchDialogFollowsTheRelocationsState)
{
    signIn();
    installedProducts.apply({product(0, 26)});
    showSection(0);
    ProductBatchRelocationViewModel& batch = viewModels->productBatchRelocation;
    EXPECT_FALSE(named("installedProductsBulkAction")->isVisible()) << "nothing relocatable";
    // The number is set once and has to survive each reset in the loop, because the texts keep
    // speaking of 3 libraries. The finished cases add up to it: 0 + 3, 1 + 2 and 3 + 0.
    batch.setNumberOfRelocatableProducts(3);
    QCoreApplication::processEvents();
    ASSERT_TRUE(named("installedProductsBulkAction")->isVisible());
    EXPECT_EQ(text("installedProductsBulkAction"), "RELOCATE ALL");
    QSignalSpy relocate(&batch, &ProductBatchRelocationViewModel::batchRelocateProductRequested);
    QSignalSpy verify(&batch, &ProductBatchRelocationViewModel::verifyBatchRelocateContentPathRequested);
    using S = ProductBatchRelocationViewModel;
    // One row per state. The counts are fed into the view model, and the remaining fields say what
    // the dialog should show for them.
    struct Case {
        S::State state;
        unsigned successes;
        unsigned failures;
        const char* title;
        const char* paragraphHas;
        const char* second;
        bool relocateShown;
        bool relocateEnabled;
        const char* screenshot;
    };
    const Case cases[] = {
        {S::Idle, 0, 0, "RELOCATING 3 LIBRARIES", "for 3 content libraries.", "Cancel", true, true, "batch-idle"},
        {S::InProgress, 0, 0, "RELOCATION IN PROGRESS", "", "Cancel", true, false, "batch-in-progress"},
        {S::Failure, 0, 3, "RELOCATED 0 LIBRARIES", "0 from 3 libraries were located successfully.", "Cancel", true, true,
            "batch-failure"},
        {S::PartialSuccess, 1, 2, "SUCCESSFULLY RELOCATED 1", "Could not locate 2 out of 3 libraries.",
            "Skip relocation for these libraries", true, true, "batch-partial"},
        {S::Success, 3, 0, "SUCCESSFULLY RELOCATED 3", "Successfully located the installation path for 3 content libraries.",
            "Close", false, false, "batch-success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        batch.reset();
        clickOn(named("installedProductsBulkAction"));
        ASSERT_TRUE(shows("qmlBatchRelocateDialog"));
        batch.setNumberOfSuccessfulRelocations(c.successes);
        batch.setNumberOfFailedRelocations(c.failures);
        batch.setState(c.state);
        QCoreApplication::processEvents();
        EXPECT_EQ(text("qmlBatchRelocateDialogTitle"), c.title);
        // Success has a text item of its own; the other states share the paragraph. The empty text
        // expected while in progress matches any paragraph, so that row does not check the
        // wording.
        const QString paragraph = c.state == S::Success ? text("qmlBatchRelocateSuccessMessage") : text("qmlBatchRelocateDialogParagraph");
        EXPECT_TRUE(paragraph.contains(c.paragraphHas)) << paragraph.toStdString();
        EXPECT_EQ(text("qmlBatchRelocateDialogBtnSecond"), c.second);
        EXPECT_EQ(property("qmlBatchRelocateDialogBtnSecond", "enabled").toBool(), c.state != S::InProgress);
        // Visibility and enabling are checked apart: while in progress the relocate button stays
        // visible but disabled, and after success it is hidden as well.
        EXPECT_EQ(shows("qmlBatchRelocateDialogBtnRelocate"), c.relocateShown);
        EXPECT_EQ(property("qmlBatchRelocateDialogBtnRelocate", "enabled").toBool(), c.relocateEnabled);
        if (c.state == S::PartialSuccess) {
            EXPECT_TRUE(paragraph.contains("<font color=\"#f2890d\">Could not locate 2 out of 3 libraries."));
            // The partial result has a much longer label on its second button, which is given a
            // width of 200.
            EXPECT_EQ(property("qmlBatchRelocateDialogBtnSecond", "width").toInt(), 200);
        }
        screenshot(c.screenshot);
        // Outside clicks close, except while the relocation runs; closing resets the view model.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, window->height() - 5));
        QCoreApplication::processEvents();
        // The dialog has to survive the outside click here. The state is then set back to idle,
        // which enables Cancel again, so that this case can close like the others.
        if (c.state == S::InProgress) {
            EXPECT_TRUE(shows("qmlBatchRelocateDialog"));
            batch.setState(S::Idle);
            QCoreApplication::processEvents();
            click("qmlBatchRelocateDialogBtnSecond");
        }
        EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlBatchRelocateDialog") == nullptr; }));
        // Closing has to leave the view model idle in each case, whichever state the dialog was
        // closed in.
        EXPECT_EQ(batch.state(), S::Idle);
    }

    // Opens the dialog afresh for the folder itself. Choosing one asks for its verification at
    // once, and the relocate button then sends the same folder.
    clickOn(named("installedProductsBulkAction"));
    choose(named("qmlBatchRelocateDialogFolder"), folder("/libraries"));
    ASSERT_EQ(verify.count(), 1);
    EXPECT_EQ(verify[0][0].toUrl(), folder("/libraries"));
    click("qmlBatchRelocateDialogBtnRelocate");
    ASSERT_EQ(relocate.count(), 1);
    EXPECT_EQ(relocate[0][0].toUrl(), folder("/libraries"));
}

#include "product_panels_test.moc"
