// Content the window makes when it first shows, in a real window: the sign-in layouts' backdrop,
// the error tooltips beside the sign-in fields, the busy indicators' spinner and the folder
// chooser behind BROWSE.
#include "WindowHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

using FirstShownTest = WindowTest;

// The images drawn inside an item, found along the item tree.
QList<QQuickItem*> imagesIn(QQuickItem* item)
{
    // Walks the visual tree breadth first, starting with the item itself. The class is matched by
    // name through inherits(), as QQuickImage is not part of Qt's public headers, and derived
    // types match too. Hidden images are included, so an empty list means that none has been
    // created.
    QList<QQuickItem*> images;
    QList<QQuickItem*> pending{item};
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (next->inherits("QQuickImage"))
            images << next;
        pending << next->childItems();
    }
    return images;
}

// Gives null while the layout has no image with exactly this source, which lets the tests tell a
// backdrop not yet made from one that is merely hidden.
QQuickItem* backdropOf(QQuickItem* layout)
{
    for (QQuickItem* image : imagesIn(layout)) {
        if (image->property("source").toUrl() == QUrl(QStringLiteral("image://bundle/images/background.png")))
            return image;
    }
    return nullptr;
}

// The text items inside an item that show the given text: the visible ones, or all of them.
QList<QQuickItem*> textsIn(QQuickItem* item, const QString& text, bool visibleOnly = true)
{
    // The text has to match exactly. isVisible() also takes the parents into account, so a text
    // inside a hidden parent is left out unless visibleOnly is false. Passing false is how a test
    // shows that a text does not exist at all.
    QList<QQuickItem*> found;
    QList<QQuickItem*> pending{item};
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (next->inherits("QQuickText") && (next->isVisible() || !visibleOnly) && next->property("text").toString() == text)
            found << next;
        pending << next->childItems();
    }
    return found;
}

int shownTexts(QQuickItem* item, const QString& text)
{
    return textsIn(item, text).size();
}

// The chooser is a widget in a window of its own, so it can't be found through the item tree.
// Dialogs that exist but are hidden are skipped, and null means none is open, which suits polling.
QFileDialog* shownFolderChooser()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Opens the window before the update check has answered, so the update layer is in front, and then
// lets the check finish to watch the sign-in screen take over. The other tests in this file call
// makeUpToDate() before open().
TEST_F(FirstShownTest, EachSignInLayoutDrawsItsBackdropOnceItShowsDecodedAtItsSourceWidth)
{
    open();
    ASSERT_TRUE(shows("qmlUpdateLayer"));
    QQuickItem* backdrop = backdropOf(item("qmlUpdateLayer"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    // Ready at once: the first frame has it.
    EXPECT_EQ(backdrop->property("status").toInt(), 1);
    // These two sizes describe the decoded picture, while width() below is the size it is drawn
    // at. Checking them separately shows that stretching the backdrop to the window does not
    // change how it is decoded.
    EXPECT_EQ(backdrop->property("sourceSize").toSize().width(), 1500);
    EXPECT_EQ(backdrop->implicitWidth(), 1500);
    EXPECT_EQ(backdrop->width(), window->width());
    // The sign-in screen is hidden behind the update layer and has made nothing yet.
    EXPECT_FALSE(shows("qmLogin"));
    // The sign-in item itself is already there, or item() would fail the test; just its backdrop
    // is missing.
    EXPECT_EQ(backdropOf(item("qmLogin")), nullptr);

    makeUpToDate();
    ASSERT_TRUE(waitUntil([&] { return shows("qmLogin"); }));
    QQuickItem* signInBackdrop = backdropOf(item("qmLogin"));
    ASSERT_NE(signInBackdrop, nullptr);
    EXPECT_TRUE(signInBackdrop->isVisible());
    EXPECT_EQ(signInBackdrop->property("status").toInt(), 1);
    EXPECT_EQ(signInBackdrop->implicitWidth(), 1500);
    screenshot("sign-in-backdrop");
}

TEST_F(FirstShownTest, ASignInErrorShowsBesideItsFieldAndGoesWithIt)
{
    makeUpToDate();
    open();
    ASSERT_TRUE(waitUntil([&] { return shows("qmLogin"); }));
    const struct {
        const char* field;
        std::function<void(const QString&)> set;
    } cases[] = {
        {"qmlLoginFormTxtUsername", [&](const QString& text) { viewModels->login.setErrorUsername(text); }},
        {"qmlLoginFormTxtPassword", [&](const QString& text) { viewModels->login.setErrorPassword(text); }},
        {"qmlLoginFormBtnLogin", [&](const QString& text) { viewModels->login.setError(text); }},
    };
    for (const auto& c : cases) {
        // The field's name is part of the text, so the count can't be met by a message belonging
        // to another field.
        const QString text = QStringLiteral("Something about %1").arg(c.field);
        // The count goes from 0 to 1 and back to 0. The first check shows that the later match
        // comes from the setter, and the last that the text is gone again before the next case.
        EXPECT_EQ(shownTexts(item(c.field), text), 0) << c.field;
        c.set(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownTexts(item(c.field), text), 1) << c.field;
        screenshot(QStringLiteral("error-beside-%1").arg(c.field));
        c.set(QString());
        QCoreApplication::processEvents();
        EXPECT_EQ(shownTexts(item(c.field), text), 0) << c.field;
    }
}

TEST_F(FirstShownTest, ABusyIndicatorDrawsItsSpinnerOnceItShowsAndKeepsIt)
{
    makeUpToDate();
    open();
    ASSERT_TRUE(waitUntil([&] { return shows("qmLogin"); }));
    const struct {
        const char* within;
        const char* indicator;
        std::function<void(bool)> busy;
    } cases[] = {
        {"qmLogin", "qmlLoginLayoutBusyIndicator",
            [&](bool on) {
                viewModels->login.setAuthenticationState(on ? LogInViewModel::Authenticating : LogInViewModel::NotAuthenticated);
            }},
        {"qmlSignedInFrame", "fullProductsBusy",
            [&](bool on) {
                // This indicator lies inside the signed-in frame, so the user has to be signed in
                // and the section selected before refreshing can make it visible. Both steps are
                // simply repeated when the state is switched off.
                viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
                showSection(2);
                viewModels->fullProductsScan.setRefreshing(on);
            }},
    };
    for (const auto& c : cases) {
        // The indicator has to exist while hidden, but without any image in it. That is what shows
        // the spinner is made on first showing and not together with the window.
        QQuickItem* indicator = item(c.within)->findChild<QQuickItem*>(c.indicator);
        ASSERT_NE(indicator, nullptr) << c.indicator;
        EXPECT_FALSE(indicator->isVisible()) << c.indicator;
        EXPECT_TRUE(imagesIn(indicator).isEmpty()) << c.indicator;

        c.busy(true);
        ASSERT_TRUE(waitUntil([&] { return indicator->isVisible(); })) << c.indicator;
        // Kept for the comparison after the second showing. The list holds pointers, so equality
        // there means the very same item, not a new one that looks alike.
        const QList<QQuickItem*> spinner = imagesIn(indicator);
        ASSERT_EQ(spinner.size(), 1) << c.indicator;
        EXPECT_TRUE(spinner.first()->isVisible()) << c.indicator;
        EXPECT_EQ(spinner.first()->property("status").toInt(), 1) << c.indicator;
        // The platform style's size, centred where the indicator stands.
        EXPECT_EQ(indicator->width(), 48) << c.indicator;
        EXPECT_EQ(indicator->height(), 48) << c.indicator;
        EXPECT_TRUE(indicator->property("running").toBool()) << c.indicator;
        screenshot(QStringLiteral("busy-%1").arg(c.indicator));

        c.busy(false);
        // The indicator must really be hidden before it is switched on again, otherwise the second
        // showing would prove nothing about the spinner being kept.
        ASSERT_TRUE(waitUntil([&] { return !indicator->isVisible(); })) << c.indicator;
        c.busy(true);
        ASSERT_TRUE(waitUntil([&] { return indicator->isVisible(); })) << c.indicator;
        EXPECT_EQ(imagesIn(indicator), spinner) << c.indicator << " is drawn by the spinner it made first";
        c.busy(false);
    }
}

TEST_F(FirstShownTest, BrowseOpensTheFolderChooserAtTheLinesFolderAndTakesTheChosenOne)
{
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    const QString start = folders.filePath(QStringLiteral("downloads"));
    const QString chosen = folders.filePath(QStringLiteral("chosen"));
    // Both folders have to exist, because canonicalPath() gives an empty string for a missing one,
    // and two missing folders would then compare as equal further down.
    ASSERT_TRUE(QDir().mkpath(start) && QDir().mkpath(chosen));
    makeUpToDate();
    open();
    viewModels->preferences.setDownloadLocation(QUrl::fromLocalFile(start));
    viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
    // The closed preferences hold their folder lines without header or BROWSE.
    ASSERT_FALSE(shows("qmlPreferencesDownloadLocation"));
    EXPECT_TRUE(textsIn(item("qmlPreferencesDownloadLocation"), "BROWSE", false).isEmpty());
    EXPECT_TRUE(textsIn(item("qmlPreferencesDownloadLocation"), "Download location", false).isEmpty());
    viewModels->preferences.showPreferences();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shows("qmlPreferencesDownloadLocation"));
    EXPECT_EQ(shownFolderChooser(), nullptr);
    // Once shown: the header above the folder's path, BROWSE right of it.
    const QList<QQuickItem*> header = textsIn(item("qmlPreferencesDownloadLocation"), "Download location");
    const QList<QQuickItem*> browse = textsIn(item("qmlPreferencesDownloadLocation"), "BROWSE");
    QQuickItem* shownPath = item("qmlPreferencesDownloadLocation")->findChild<QQuickItem*>("qmlFileLocationPath");
    ASSERT_EQ(header.size(), 1);
    ASSERT_EQ(browse.size(), 1);
    ASSERT_NE(shownPath, nullptr);
    QQuickItem* line = item("qmlPreferencesDownloadLocation");
    // Maps an item's rectangle into the line's own coordinates, so the distances below don't
    // depend on where the line sits in the window. For the path and BROWSE the parent is measured,
    // as the frame around the text is what gets laid out.
    auto box = [&](QQuickItem* inner) { return inner->mapRectToItem(line, QRectF(0, 0, inner->width(), inner->height())); };
    const QRectF headerBox = box(header.first()), pathBox = box(shownPath->parentItem());
    const QRectF browseBox = box(browse.first()->parentItem());
    EXPECT_NEAR(headerBox.left(), 10, 0.01);
    EXPECT_NEAR(headerBox.top(), 8, 0.01);
    EXPECT_NEAR(pathBox.left(), 10, 0.01);
    EXPECT_NEAR(pathBox.top(), headerBox.bottom() + 5, 0.01);
    EXPECT_NEAR(browseBox.right(), line->width() - 10, 0.01);
    EXPECT_NEAR(pathBox.right(), browseBox.left() - 10, 0.01);

    // click() aims at the centre of the whole line, not at the BROWSE text.
    click("qmlPreferencesDownloadLocation");
    QFileDialog* chooser = nullptr;
    // The assignment inside the condition keeps the dialog that ended the wait, so it need not be
    // looked up again.
    ASSERT_TRUE(waitUntil([&] { return (chooser = shownFolderChooser()) != nullptr; }));
    EXPECT_EQ(chooser->windowTitle(), "Download location");
    // Compared as canonical paths, since the temporary folder may be reached through a symbolic
    // link and the two sides could then be spelled differently.
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(start).canonicalPath());
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);

    // The user walks into the folder and chooses it.
    chooser->setDirectory(chosen);
    // What the chooser's "Choose" button does.
    QMetaObject::invokeMethod(chooser, "accept");
    // The chosen folder reaches the line through the event loop, so its location is polled. An
    // invalid URL ends the condition early, before its path is compared.
    ASSERT_TRUE(waitUntil([&] { return property("qmlPreferencesDownloadLocation", "location").toUrl().isValid()
                                    && QDir(property("qmlPreferencesDownloadLocation", "location").toUrl().toLocalFile())
                                           .canonicalPath()
                                    == QDir(chosen).canonicalPath(); }));
    QQuickItem* path = item("qmlPreferencesDownloadLocation")->findChild<QQuickItem*>("qmlFileLocationPath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(QDir(path->property("text").toString()).canonicalPath(), QDir(chosen).canonicalPath());
    // Nothing is saved before SAVE.
    EXPECT_EQ(QDir(viewModels->preferences.downloadLocation().toLocalFile()).canonicalPath(), QDir(start).canonicalPath());
}
