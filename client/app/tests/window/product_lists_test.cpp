// The product sections in a real window: rows and cards for every status, the actions a row
// starts, the first-installation guard, the library dialog, and the functions behind them.
#include "WindowHarness.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <memory>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

// A row with every role the views read, as the catalogue fills it.
QVariantMap productRow(int n, int status, const QVariantMap& overrides = {})
{
    // The defaults agree with each other, so the texts can be predicted: 512 MB remain of 1024 MB,
    // which is a progress of 0.5, and 7500 seconds read as "2 hours 5 minutes". The number n makes
    // names, versions and ids distinct.
    QVariantMap row;
    // The markup in the name is deliberate. Views must show it as written, and tooltips that take
    // rich text must show it escaped.
    row["name"] = QStringLiteral("Product %1 <b>Bold</b>").arg(n);
    row["status"] = status;
    row["version"] = QStringLiteral("1.%1.0").arg(n);
    row["installedVersion"] = QStringLiteral("1.0.%1").arg(n);
    row["totalBytes"] = qulonglong(1536) * 1024 * 1024;
    row["downloadBytes"] = qulonglong(1024) * 1024 * 1024;
    row["remainingSeconds"] = qlonglong(7500);
    row["remainingBytes"] = qulonglong(512) * 1024 * 1024;
    row["progress"] = 0.5;
    row["deploymentSource"] = 0;
    row["isPlayer"] = false;
    row["upid"] = upidOf(n);
    row["downloadID"] = downloadIdOf(n);
    for (const char* flag : {"contentDirBroken", "installDirBroken", "installDirVstBroken", "installDirVst64Broken",
             "productIsImportable"})
        row[flag] = false;
    row["artifactAvailable"] = true;
    // Applied last, so an override wins over a default. It can also add a key without a default,
    // such as localInstallMediaName or failureReason.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// The row as the sync connector hands it to the list.
DownloadListModel::Download toDownload(const QVariantMap& m)
{
    // A key missing from the map yields an invalid QVariant, which converts to an empty string,
    // zero or false. Rows without a medium or a failure reason therefore need no special
    // treatment.
    DownloadListModel::Download d;
    d.downloadId = zel::commons::DownloadID::fromString(m.value("downloadID").toString().toStdString());
    d.name = m.value("name").toString();
    d.status = m.value("status").toInt();
    d.version = m.value("version").toString();
    d.installedVersion = m.value("installedVersion").toString();
    d.totalBytes = m.value("totalBytes").toULongLong();
    d.downloadBytes = m.value("downloadBytes").toULongLong();
    d.remainingSeconds = m.value("remainingSeconds").toLongLong();
    d.remainingBytes = m.value("remainingBytes").toULongLong();
    d.progress = m.value("progress").toDouble();
    d.deploymentSource = m.value("deploymentSource").toInt();
    d.localInstallMediaName = m.value("localInstallMediaName").toString();
    d.failureReason = m.value("failureReason").toString();
    d.descriptionShort = m.value("descriptionShort").toString();
    d.isPlayer = m.value("isPlayer").toBool();
    d.upid = m.value("upid").toString();
    d.artifactAvailable = m.value("artifactAvailable").toBool();
    d.productIsImportable = m.value("productIsImportable").toBool();
    return d;
}

void setRows(DownloadListModel& list, const QVector<QVariantMap>& rows)
{
    // The complete list is handed over each time, even when one row has changed. Finding the
    // difference is left to apply, and the scroll test relies on that.
    QVector<DownloadListModel::Download> downloads;
    for (const QVariantMap& row : rows)
        downloads << toDownload(row);
    list.apply(downloads);
}

// The position in this array becomes the row number in the tests, and the two part ways after 10:
// row 11 has status 16 and row 21 has status 26. There are 22 entries, so the extra rows of the
// section test start at 22.
const int kStatuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

class ProductListsTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Each list gets a tester that checks the model's signals and indexes whenever it changes.
        // It is attached before the first rows arrive, so the initial fill is checked as well. In
        // this mode a violation is logged as a warning and does not stop the program.
        for (DownloadListModel* list : {&installedProducts, &updates, &fullProducts})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(list, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    // The two preferences are set before the state turns to authenticated, so the product views
    // come up with them. With confirmed left true, an install starts directly; with false, the
    // first one is held back by the folder dialog.
    void signIn(bool confirmed = true, PreferencesViewModel::ListViewStyle style = PreferencesViewModel::List)
    {
        makeUpToDate();
        open();
        viewModels->preferences.setFirstInstallationConfirmed(confirmed);
        viewModels->preferences.setListViewStyle(style);
        viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
        QCoreApplication::processEvents();
    }
    void hover(QQuickItem* target)
    {
        // The position has to be in window coordinates. Events are processed afterwards, so that
        // what depends on hovering has changed when the caller checks it.
        QTest::mouseMove(window.get(), target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    }
    QString text(QQuickItem* target) { return target->property("text").toString(); }
    // The views learn their full height only while they lay out the rows near the end.
    void scrollToEnd(QQuickItem* view)
    {
        // One jump goes to the end as it is estimated at that moment, and laying out those rows
        // can move the end further down. The jump is therefore repeated on each poll until the
        // view reports that it has arrived.
        EXPECT_TRUE(waitUntil([&] {
            QMetaObject::invokeMethod(view, "positionViewAtEnd");
            QTest::qWait(50);
            return view->property("atYEnd").toBool();
        }));
    }
    void choose(QQuickItem* line, const QUrl& chosen)
    {
        // Takes the item itself and not its name, because lines in dialogs are looked up by the
        // tests. The events are processed so that validation and button states have followed the
        // choice.
        QMetaObject::invokeMethod(line, "choose", Q_ARG(QVariant, QVariant(chosen)));
        QCoreApplication::processEvents();
    }

    // Members of this class are destroyed before those of the base class, so the testers let go
    // before anything the base fixture owns.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// The views' script functions, called as the views call them.
class ScriptFunctions {
public:
    explicit ScriptFunctions(QQmlEngine* engine)
    {
        // The object imports the libraries under the names the function chooses from. buttonStyle
        // needs the style table as its last argument; the QML side appends it, so callers pass
        // just the four values that describe a row. The URL gives the inline source a base inside
        // the resources.
        QQmlComponent component(engine);
        component.setData("import QtQuick 2.7\n"
                          "import com.velmora.client.Style 1.0\n"
                          "import \"qrc:/js/AvailableProducts.js\" as AvailableProducts\n"
                          "import \"qrc:/ui/js/Conversion.js\" as Conversion\n"
                          "QtObject { function call(library, name, args) {\n"
                          "    var l = library === 'AvailableProducts' ? AvailableProducts : Conversion\n"
                          "    if (name === 'buttonStyle') args.push(ClientStyle.buttonProgress)\n"
                          "    return l[name].apply(null, args) } }",
            QUrl(QStringLiteral("qrc:/scriptFunctionsTest.qml")));
        // A broken import or a syntax error leaves the object null, and the component's error text
        // then tells which one it was.
        m_object.reset(component.create());
        EXPECT_NE(m_object, nullptr) << component.errorString().toStdString();
    }
    // Arguments and result pass as QVariant because script functions have no other types. An
    // unknown library name falls through to Conversion.
    QVariant call(const char* library, const char* name, const QVariantList& args)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_object.get(), "call", Q_RETURN_ARG(QVariant, result),
            Q_ARG(QVariant, QString::fromLatin1(library)), Q_ARG(QVariant, QString::fromLatin1(name)),
            Q_ARG(QVariant, QVariant(args)));
        // A script object can come back wrapped in a QJSValue. It is unpacked here, so callers can
        // use toMap or toString without caring which form they received.
        if (result.userType() == qMetaTypeId<QJSValue>())
            result = result.value<QJSValue>().toVariant();
        return result;
    }
    QString style(int status, const char* section, bool isPlayer, bool artifact)
    {
        // Returns the name of the chosen style. If the function gave no map, the result is an
        // empty string, which matches none of the expected names.
        return call("AvailableProducts", "buttonStyle", {status, QString::fromLatin1(section), isPlayer, artifact})
            .toMap()
            .value("name")
            .toString();
    }

private:
    std::unique_ptr<QObject> m_object;
};

} // namespace

TEST_F(ProductListsTest, TheButtonStyleOfEveryStatusInEachSection)
{
    open();
    ScriptFunctions js(window->engine());
    // Expected style per status for the updates section and for the other two; "*" marks the
    // statuses whose style depends on the row.
    const std::map<int, std::pair<const char*, const char*>> table = {
        {0, {"update", "*"}}, {1, {"waiting", "waiting"}}, {2, {"installingDownloading", "installingDownloading"}},
        {3, {"downloadProblem", "downloadProblem"}}, {4, {"installingPaused", "installingPaused"}},
        {5, {"downloadFailed", "downloadFailed"}}, {6, {"installingWaiting", "install"}},
        {7, {"installingWaiting", "installingWaiting"}}, {8, {"installingInstalling", "installingInstalling"}},
        {9, {"*", "*"}}, {10, {"updateFailed", "installFailed"}}, {11, {"update", "*"}}, {15, {"update", "*"}},
        {16, {"waiting", "waiting"}}, {17, {"updatingDownloading", "installingDownloading"}},
        {18, {"downloadProblem", "downloadProblem"}}, {19, {"updatingPaused", "installingPaused"}},
        {20, {"downloadFailed", "downloadFailed"}}, {21, {"update", "installing"}},
        {22, {"updatingWaiting", "installingWaiting"}}, {23, {"updatingUpdating", "installingUpdating"}},
        {24, {"updatingWaiting", "*"}}, {25, {"updateInstallFailed", "updateInstallFailed"}},
        {26, {"updateInstallationBroken", "installedInstallationBroken"}}};
    for (const auto& [status, expected] : table) {
        for (const char* section : {"updates", "fullProducts", "installedProducts"}) {
            for (const bool player : {false, true}) {
                for (const bool artifact : {true, false}) {
                    SCOPED_TRACE(testing::Message() << status << " " << section << " player " << player << " artifact "
                                                    << artifact);
                    const bool updates = QByteArray(section) == "updates";
                    QString want = QString::fromLatin1(updates ? expected.first : expected.second);
                    // The order of these branches matters. Statuses 9 and 24 are settled before
                    // the artifact is looked at, so an installed player without an artifact
                    // remains "installedPlayer". Status 0 without an artifact becomes "addLibrary"
                    // outside the updates section, but inside it stays "update".
                    if (want == "*") {
                        if (status == 9)
                            want = player ? "installedPlayer" : (updates ? "installingWaiting" : "installingInstalled");
                        else if (status == 24)
                            want = player ? "installedPlayer" : "installingNoStatus";
                        else if (!artifact)
                            want = "addLibrary";
                        else if (QByteArray(section) == "installedProducts")
                            want = player ? "player" : "fullVersion";
                        else
                            want = "install";
                    }
                    EXPECT_EQ(js.style(status, section, player, artifact), want);
                }
            }
        }
    }
    // The styles' own texts, as the rows show them.
    const QVariantMap player = js.call("AvailableProducts", "buttonStyle", {0, "installedProducts", true, true}).toMap();
    EXPECT_EQ(player["text"], "PLAYER");
    EXPECT_EQ(player["hoverText"], "REINSTALL");
    EXPECT_EQ(player["iconHiRes"], "U");
    const QVariantMap problem = js.call("AvailableProducts", "buttonStyle", {3, "fullProducts", false, true}).toMap();
    EXPECT_EQ(problem["statusText"], "Waiting for connection");
    const QVariantMap broken = js.call("AvailableProducts", "buttonStyle", {26, "installedProducts", false, true}).toMap();
    EXPECT_EQ(broken["text"], "REPAIR");
    EXPECT_EQ(broken["color"].value<QColor>(), QColor("#f2890d"));
}

TEST_F(ProductListsTest, TheListFunctionsForSizesTimesImagesAndNames)
{
    open();
    ScriptFunctions js(window->engine());
    // The widths sit on both sides of the steps. At 1100 pixels four columns of 270 fit, and one
    // pixel more brings a fifth column and shrinks the cells to 215; the same happens between 1800
    // and 1801. Zero and negative widths still give three columns of one pixel, so a view without
    // a size gets a usable cell.
    const std::pair<int, std::pair<int, int>> grids[] = {{800, {4, 195}}, {1100, {4, 270}}, {1101, {5, 215}},
        {1400, {5, 275}}, {1800, {6, 300}}, {1801, {7, 257}}, {700, {3, 228}}, {0, {3, 1}}, {-50, {3, 1}}};
    for (const auto& [width, expected] : grids) {
        const QVariantMap dims = js.call("AvailableProducts", "gridDimensions", {width}).toMap();
        EXPECT_EQ(dims["columns"].toInt(), expected.first) << width;
        EXPECT_EQ(dims["cellWidth"].toInt(), expected.second) << width;
    }
    // The step to the next unit comes above 1024, not at it: 1024 stays in bytes and 1025 becomes
    // "2 kB", rounded up. Gigabytes carry two decimals. The units end at YB, so 2 to the power of
    // 90 shows as 1024 of them. Negative sizes count as zero.
    const std::pair<double, const char*> sizes[] = {{0, "0 Bytes"}, {1024, "1024 Bytes"}, {1025, "2 kB"},
        {1536.0 * 1024 * 1024, "1.50 GB"}, {1048577, "2 MB"}, {std::pow(2.0, 90), "1024.00 YB"}, {-3, "0 Bytes"}};
    for (const auto& [bytes, shown] : sizes)
        EXPECT_EQ(js.call("Conversion", "formatBytes", {bytes}).toString(), shown) << bytes;
    // Parts that are zero are left out, and one takes the singular: 3660 seconds are "1 hour 1
    // minute" with no seconds. Zero itself still needs a text, and a negative value means the time
    // is not known.
    const std::pair<int, const char*> times[] = {{7500, "2 hours 5 minutes"}, {3660, "1 hour 1 minute"}, {1, "1 second"},
        {59, "59 seconds"}, {60, "1 minute"}, {0, "0 seconds"}, {-1, "?"}};
    for (const auto& [seconds, shown] : times)
        EXPECT_EQ(js.call("Conversion", "formatSeconds", {seconds}).toString(), shown) << seconds;
    // The arguments are seconds, remaining bytes and total bytes. As long as everything remains,
    // the text is "Starting". Otherwise the loaded part is the difference, 1000 - 24 = 976, and
    // with zero seconds the time is omitted. The trailing space belongs to the expected text.
    EXPECT_EQ(js.call("Conversion", "progressText", {100, 2048, 2048}).toString(), "Starting");
    EXPECT_EQ(js.call("Conversion", "progressText", {0, 24, 1000}).toString(), "976 Bytes of 1000 Bytes ");
    EXPECT_EQ(js.call("Conversion", "progressText", {7500, 24, 1000}).toString(),
        QString::fromUtf8("2 hours 5 minutes remaining \u2013 976 Bytes of 1000 Bytes "));
    // A local URL is decoded into a path, but a drive letter keeps the slash in front of it. A URL
    // that is not a file passes through unchanged.
    const std::pair<const char*, const char*> urls[] = {{"file:///home/u/My%20Music", "/home/u/My Music"},
        {"file:///C:/Music", "/C:/Music"}, {"https://x.example/a", "https://x.example/a"}};
    for (const auto& [url, shown] : urls)
        EXPECT_EQ(js.call("Conversion", "urlToString", {QString::fromLatin1(url)}).toString(), shown) << url;
    const QString fallback = "qrc:/images/VB_artwork.png";
    struct Image {
        double ratio;
        const char* low;
        const char* high;
        QString chosen;
    };
    // At ratio 2 the high image is preferred and the low one steps in if it is missing. The
    // reverse does not hold: at ratio 1 a missing low image leads to the fallback even though a
    // high one exists.
    for (const Image& c : {Image{1, "a.png", "a@2x.png", "a.png"}, Image{2, "a.png", "a@2x.png", "a@2x.png"},
             Image{2, "a.png", "", "a.png"}, Image{1, "", "a@2x.png", fallback}, Image{2, "", "", fallback}})
        EXPECT_EQ(js.call("Conversion", "imageForPixelRatio", {c.ratio, c.low, c.high, fallback}).toString(), c.chosen)
            << c.ratio << c.low << c.high;
    // At most three letters are taken, so the fourth word of the piano is dropped. Extra spaces
    // produce no empty letters, and the case is kept as written.
    const std::pair<const char*, const char*> names[] = {{"Grand Piano Studio Edition", "GPS"}, {"Bass", "B"},
        {"  two  words ", "tw"}, {"", ""}};
    for (const auto& [name, letters] : names)
        EXPECT_EQ(js.call("Conversion", "firstLettersOfProductName", {QString::fromLatin1(name)}).toString(), letters);
    struct Size {
        double size;
        bool artifact;
        const char* section;
        const char* hoverText;
        bool visible;
    };
    // The size shows when it is above zero, there is an artifact and the action really downloads.
    // "INSTALLED" fails the last condition although it differs from "INSTALL" by just two letters,
    // so the texts must be compared whole.
    for (const Size& c : {Size{10, true, "installedProducts", "REINSTALL", true}, Size{10, false, "installedProducts", "ADD LIBRARY", false}, Size{10, true, "installedProducts", "REPAIR", true},
             Size{10, true, "installedProducts", "INSTALLED", false}, Size{10, true, "fullProducts", "INSTALL", true},
             Size{0, true, "fullProducts", "INSTALL", false}})
        EXPECT_EQ(js.call("AvailableProducts", "isDownloadSizeVisible", {c.size, c.artifact, c.section, c.hoverText})
                      .toBool(),
            c.visible)
            << c.section << " " << c.hoverText;
    EXPECT_EQ(js.call("Conversion", "escapeHtml", {"<b>A & B</b>"}).toString(), "&lt;b&gt;A &amp; B&lt;/b&gt;");
}

TEST_F(ProductListsTest, EveryStatusShowsInEachSectionAsRowsAndCards)
{
    signIn();
    struct Section {
        int index;
        const char* prefix;
        DownloadListModel* list;
    };
    for (const Section& s : {Section{0, "installedProducts", &installedProducts}, Section{1, "updates", &updates},
             Section{2, "fullProducts", &fullProducts}}) {
        QVector<QVariantMap> rows;
        // Counts on through both groups, so rows 0 to 21 follow kStatuses and the special ones are
        // 22 to 29. The checks further down depend on these numbers: 22 and 23 come from a medium,
        // 26 is a library, and 28 and 29 have a progress out of range.
        int n = 0;
        for (const int status : kStatuses)
            rows << productRow(n++, status);
        // The rest of the thirty: media, players, libraries, failures with a reason.
        rows << productRow(n++, 0, {{"deploymentSource", 1}, {"localInstallMediaName", "Studio Drive"}});
        rows << productRow(n++, 6, {{"deploymentSource", 2}, {"localInstallMediaName", "Studio Drive"}});
        rows << productRow(n++, 0, {{"isPlayer", true}});
        rows << productRow(n++, 9, {{"isPlayer", true}});
        rows << productRow(n++, 0, {{"artifactAvailable", false}, {"productIsImportable", true}});
        rows << productRow(n++, 5, {{"failureReason", "The server went away."}});
        rows << productRow(n++, 2, {{"progress", 7.5}});
        rows << productRow(n++, 2, {{"progress", -1.0}, {"remainingSeconds", -5}});
        setRows(*s.list, rows);
        showSection(s.index);
        // Both styles show the same model without filling it again, so the views also have to cope
        // with being switched while they hold rows.
        for (const auto style : {PreferencesViewModel::List, PreferencesViewModel::Card}) {
            viewModels->preferences.setListViewStyle(style);
            QCoreApplication::processEvents();
            const QString kind = style == PreferencesViewModel::List ? "Row" : "Card";
            const QString prefix = QString::fromLatin1(s.prefix) + kind;
            EXPECT_EQ(named(prefix + "0")->property("visible").toBool(), true);
            // Gives images and transitions a moment to settle before the picture is taken.
            QTest::qWait(100);
            screenshot(QStringLiteral("products-%1-%2").arg(s.prefix, kind.toLower()));
            // The name is shown as written, never as markup.
            EXPECT_EQ(text(named(prefix + "0Name")), "Product 0 <b>Bold</b>");
        }
    }
    // Spot checks of what the rows show.
    viewModels->preferences.setListViewStyle(PreferencesViewModel::List);
    // The loop ended on cards, so the list style was restored first; the names with "Row" exist in
    // that view.
    showSection(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(named("fullProductsRow0Action")->property("text").toString(), "INSTALL");
    EXPECT_EQ(named("fullProductsRow2Action")->property("text").toString(), "DOWNLOADING");
    EXPECT_EQ(text(named("fullProductsRow2StatusText")), "Downloading");
    EXPECT_EQ(text(named("fullProductsRow2ProgressText")),
        QString::fromUtf8("2 hours 5 minutes remaining \u2013 512 MB of 1024 MB "));
    // The first child of the bar is its fill. A progress of 0.5 has to cover half the width, with
    // one pixel allowed for rounding.
    EXPECT_NEAR(named("fullProductsRow2Bar")->childItems()[0]->width(), named("fullProductsRow2Bar")->width() * 0.5, 1);
    // Status 3 waits for a connection. No progress can be stated, so the bar shows activity
    // without a value.
    EXPECT_TRUE(named("fullProductsRow3Bar")->property("indeterminate").toBool());
    // After the download the bar holds the installation's last quarter.
    EXPECT_NEAR(named("fullProductsRow7Bar")->property("value").toDouble(), 0.75 + 0.5 / 3, 1e-6);
    EXPECT_FALSE(named("fullProductsRow0ProgressLine")->isVisible());
    EXPECT_TRUE(named("fullProductsRow6ProgressLine")->isVisible()) << "a complete download waits for its installation";
    // The last rows lie below the fold.
    scrollToEnd(named("qmlViewNotInstalledProducts"));
    // Rows are created when they come near the visible part, so the last one may not exist after
    // the first jump. maybeItem returns null for a missing item, which allows asking again until
    // it appears.
    EXPECT_TRUE(waitUntil([&] {
        scrollToEnd(named("qmlViewNotInstalledProducts"));
        return maybeItem("fullProductsRow29Bar") != nullptr;
    }));
    // Row 28 was given 7.5 and row 29 was given -1; the bar holds both within 0 and 1.
    EXPECT_DOUBLE_EQ(named("fullProductsRow28Bar")->property("value").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(named("fullProductsRow29Bar")->property("value").toDouble(), 0.0);
    EXPECT_FALSE(named("fullProductsRow23ProgressLine")->isVisible()) << "from a medium nothing downloads";
    EXPECT_EQ(named("fullProductsRow26Action")->property("text").toString(), "ADD LIBRARY");
    EXPECT_FALSE(named("fullProductsRow26Size")->isVisible());
    EXPECT_TRUE(named("fullProductsRow22Drive")->isVisible());
    // The tooltip takes rich text, so the name from the row arrives escaped, unlike in the name
    // column where it is shown as plain text.
    EXPECT_EQ(named("fullProductsRow22DriveTooltip")->property("text").toString(),
        "Product 22 &lt;b&gt;Bold&lt;/b&gt; will be installed from your Studio Drive hard drive.");
    // A medium can be older than the product. With deployment source 2 the tooltip adds the
    // download that follows, here the row's downloadBytes of 1024 MB.
    EXPECT_TRUE(named("fullProductsRow23DriveTooltip")->property("text").toString().contains("A 1024 MB update will be downloaded."));
    showSection(0);
    // Going back to the top makes sure that row 0 exists before it is looked up.
    QMetaObject::invokeMethod(named("installedProductsList"), "positionViewAtBeginning");
    QCoreApplication::processEvents();
    EXPECT_EQ(named("installedProductsRow0Action")->property("text").toString(), "FULL VERSION");
    EXPECT_EQ(named("installedProductsRow0Version")->property("text").toString(), "1.0.0");
    EXPECT_TRUE(named("installedProductsRow0Size")->isVisible()) << "a row that can be re-installed shows its size";
    scrollToEnd(named("installedProductsList"));
    // Row 21 carries status 26, the broken installation.
    EXPECT_EQ(named("installedProductsRow21Action")->property("text").toString(), "REPAIR");
}

TEST_F(ProductListsTest, AnActionDeploysTheRowAndTheControlsReachTheDownloader)
{
    signIn();
    // Each row stands for one situation: 0 can be installed, 1 is downloading, 2 is paused, 3 is a
    // library without an artifact, and 4 is a download without one.
    setRows(fullProducts, {productRow(0, 0), productRow(1, 2), productRow(2, 4), productRow(3, 0, {{"artifactAvailable", false}}), productRow(4, 2, {{"artifactAvailable", false}})});
    showSection(2);
    // All signals write into one list, so the checks cover the order between different signals as
    // well as their number. Separate spies could not show that the deploy request comes before the
    // reinstall flag.
    QStringList calls;
    DeploymentOrchestratorViewModel& downloader = viewModels->downloader;
    QObject::connect(&downloader, &DeploymentOrchestratorViewModel::deployRequested, [&](zel::commons::DownloadID id) {
        calls << "deploy " + QString::fromStdString(id.toString());
    });
    QObject::connect(&downloader, &DeploymentOrchestratorViewModel::reinstallModelUpdateRequested,
        [&](zel::commons::UPID upid, bool reinstall) {
            // The flag is appended as a number, so an ordinary install ends in 0.
            calls << QStringLiteral("reinstall %1 %2").arg(QString::fromStdString(upid.toString())).arg(reinstall);
        });
    QObject::connect(&downloader, &DeploymentOrchestratorViewModel::pauseRequested,
        [&](zel::commons::UPID upid) { calls << "pause " + QString::fromStdString(upid.toString()); });
    QObject::connect(&downloader, &DeploymentOrchestratorViewModel::cancelRequested,
        [&](zel::commons::UPID upid) { calls << "cancel " + QString::fromStdString(upid.toString()); });

    clickOn(named("fullProductsRow0Action"));
    EXPECT_EQ(calls, (QStringList{"deploy " + downloadIdOf(0), "reinstall " + upidOf(0) + " 0"}));
    calls.clear();
    // The same button has two meanings. On row 1, which is downloading, it pauses; on row 2, which
    // is paused, it resumes by sending the same pair of calls as a fresh install.
    clickOn(named("fullProductsRow1PauseResume"));
    clickOn(named("fullProductsRow1Cancel"));
    clickOn(named("fullProductsRow2PauseResume"));
    EXPECT_EQ(calls, (QStringList{"pause " + upidOf(1), "cancel " + upidOf(1), "deploy " + downloadIdOf(2), "reinstall " + upidOf(2) + " 0"}));
    calls.clear();
    // Without an artifact the controls do nothing and the action asks for the library's folder.
    clickOn(named("fullProductsRow4PauseResume"));
    clickOn(named("fullProductsRow4Cancel"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(named("fullProductsRow3Action")->property("text").toString(), "ADD LIBRARY");
    clickOn(named("fullProductsRow3Action"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(named("qmlLibraryInstallDialog")->isVisible());
}

TEST_F(ProductListsTest, TheFirstDeploymentAsksForTheFoldersFirst)
{
    // Starts with the confirmation still open, the one condition that makes the dialog appear.
    signIn(false);
    PreferencesViewModel& p = viewModels->preferences;
    p.setDownloadLocation(folder("/d"));
    p.setAppLocation(folder("/a"));
    p.setContentLocation(folder("/c"));
    p.setVst64Location(folder("/v64"));
    p.setVstLocation(folder("/v32"));
    // The folders reach the configuration on its thread and come back before the dialog opens.
    settle();
    setRows(fullProducts, {productRow(0, 0)});
    showSection(2);
    // Counts through a lambda and offers count(), so that the checks read as they would with a
    // signal spy.
    struct {
        int n = 0;
        int count() const { return n; }
    } deployed;
    QObject::connect(&viewModels->downloader, &DeploymentOrchestratorViewModel::deployRequested,
        [&](zel::commons::DownloadID) { ++deployed.n; });

    // The click does not deploy yet. The action is held while the dialog is open, runs on
    // confirmation, and is dropped on cancel.
    clickOn(named("fullProductsRow0Action"));
    ASSERT_TRUE(shows("qmlFirstInstallationDialog"));
    EXPECT_EQ(deployed.count(), 0);
    EXPECT_EQ(property("qmlMainForm", "state").toString(), "popupEnabled");
    choose(named("qmlFirstInstallationDownloadLocation"), folder("/elsewhere"));
    EXPECT_EQ(p.downloadLocation(), folder("/elsewhere")) << "a chosen folder takes effect at once";
    // At a person's pace: the choice has reached the configuration before the next click.
    settle();
    screenshot("first-installation-dialog");
    click("qmlFirstInstallationBtnCancel");
    // Restoring the folders takes the same way through the configuration's thread as choosing
    // them, so it has to finish before the values are compared.
    settle();
    EXPECT_FALSE(shows("qmlFirstInstallationDialog"));
    EXPECT_EQ(deployed.count(), 0);
    EXPECT_EQ(p.downloadLocation(), folder("/d")) << "cancel restores the folder of the opening "
                                                  << p.downloadLocation().toString().toStdString();
    // Cancelling does not count as an answer, which is why the same click brings up the dialog
    // again below.
    EXPECT_FALSE(p.firstInstallationConfirmed());

    // Escape and a click outside the card cancel too.
    for (const std::function<void()>& cancel : std::initializer_list<std::function<void()>>{
             [&] { QTest::keyClick(window.get(), Qt::Key_Escape); },
             [&] { QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, window->height() - 5)); }}) {
        clickOn(named("fullProductsRow0Action"));
        ASSERT_TRUE(shows("qmlFirstInstallationDialog"));
        choose(named("qmlFirstInstallationContentLocation"), folder("/other"));
        settle();
        cancel();
        settle();
        EXPECT_FALSE(shows("qmlFirstInstallationDialog"));
        EXPECT_EQ(p.contentLocation(), folder("/c"));
    }
    // Three cancels in total, by button, key and click, and none of them let the held action
    // through.
    EXPECT_EQ(deployed.count(), 0);

    clickOn(named("fullProductsRow0Action"));
    // Makes the two VST folders equal in a freshly opened dialog. As in the preferences, both
    // lines are marked and confirming is blocked until one of them changes.
    choose(named("qmlFirstInstallationVst64Location"), folder("/v32"));
    EXPECT_FALSE(property("qmlFirstInstallationBtnConfirm", "enabled").toBool());
    EXPECT_EQ(property("qmlFirstInstallationHelpLine", "text").toString(), "VST 32 and VST 64 directories must be different");
    EXPECT_EQ(property("qmlFirstInstallationVstLocation", "state").toString(), "invalidLocation");
    screenshot("first-installation-equal-vst");
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(shows("qmlFirstInstallationDialog")) << "Return confirms nothing either";
    choose(named("qmlFirstInstallationVst64Location"), folder("/v64b"));
    EXPECT_EQ(property("qmlFirstInstallationHelpLine", "text").toString(), "Where will my AAX plug-ins be installed?");
    click("qmlFirstInstallationBtnConfirm");
    EXPECT_FALSE(shows("qmlFirstInstallationDialog"));
    EXPECT_TRUE(p.firstInstallationConfirmed());
    // The dialog runs the action it held, so the product is deployed without a second click on the
    // row.
    EXPECT_EQ(deployed.count(), 1) << "the held action runs";
    EXPECT_EQ(p.vst64Location(), folder("/v64b"));

    clickOn(named("fullProductsRow0Action"));
    EXPECT_FALSE(shows("qmlFirstInstallationDialog")) << "asked once";
    // The second click deploys directly and raises the count from one to two.
    EXPECT_EQ(deployed.count(), 2);
}

TEST_F(ProductListsTest, TheUpdatesSectionNeedsNoConfirmationAndInstallAllNotifiesTheUsageLogFirst)
{
    signIn(false);
    // Status 21 is an available update. The confirmation is still open, so this row shows that
    // updates pass without the dialog while the row in the other section does not.
    setRows(updates, {productRow(0, 21)});
    setRows(fullProducts, {productRow(1, 0)});
    // One list for four signals, because the test is about which comes first.
    QStringList calls;
    QObject::connect(&viewModels->usageLog, &UsageLogViewModel::installAllFullProductsRequested, [&] { calls << "usage"; });
    QObject::connect(&viewModels->downloader, &DeploymentOrchestratorViewModel::deployAllFromNotInstalledRequested,
        [&] { calls << "install all"; });
    QObject::connect(&viewModels->downloader, &DeploymentOrchestratorViewModel::deployAllFromAvailableUpdatesRequested,
        [&] { calls << "update all"; });
    QObject::connect(&viewModels->downloader, &DeploymentOrchestratorViewModel::deployRequested,
        [&](zel::commons::DownloadID) { calls << "deploy"; });

    showSection(1);
    clickOn(named("updatesRow0Action"));
    // Two rows in the lists are not enough for the button to show. It appears once the check for
    // deployable products has enabled it.
    EXPECT_FALSE(named("updatesBulkAction")->isVisible());
    viewModels->deployableProductsCheck.setUpdateAllEnabled(true);
    viewModels->deployableProductsCheck.setInstallAllEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(named("updatesBulkAction")), "UPDATE ALL");
    clickOn(named("updatesBulkAction"));
    EXPECT_FALSE(shows("qmlFirstInstallationDialog"));
    EXPECT_EQ(calls, (QStringList{"deploy", "update all"}));
    calls.clear();

    showSection(2);
    EXPECT_EQ(text(named("fullProductsBulkAction")), "INSTALL ALL");
    clickOn(named("fullProductsBulkAction"));
    ASSERT_TRUE(shows("qmlFirstInstallationDialog"));
    // Even the usage log has heard nothing yet. The notice belongs to the held action and would
    // otherwise count an installation that the user may cancel.
    EXPECT_TRUE(calls.isEmpty());
    click("qmlFirstInstallationBtnConfirm");
    // The log is told before the installation starts, and confirming once is enough for both.
    EXPECT_EQ(calls, (QStringList{"usage", "install all"}));
}

TEST_F(ProductListsTest, TheLibraryDialogChecksTheFolderBeforeItInstalls)
{
    signIn();
    viewModels->preferences.setContentLocation(folder("/content"));
    // Row 0 is a library to be added, with characters that markup would swallow. Row 1 has an
    // installer and can also be imported. Row 2 is being installed and has no artifact, so its
    // action must not open the dialog.
    setRows(fullProducts, {productRow(0, 0, {{"artifactAvailable", false}, {"name", "Strings & <i>Keys</i>"}}), productRow(1, 0, {{"productIsImportable", true}}), productRow(2, 8, {{"artifactAvailable", false}})});
    showSection(2);
    ContentInstallationViewModel& content = viewModels->contentInstallation;
    // A message from an earlier attempt. Opening the dialog has to clear it, which is checked
    // further down.
    content.setError("left from before");
    QSignalSpy validations(&content, &ContentInstallationViewModel::validateLibraryPathWithUpid);
    QList<std::pair<std::string, QString>> installs;
    QObject::connect(&content, &ContentInstallationViewModel::installLibraryByUpid,
        [&](zel::commons::UPID upid, const QString& path) { installs.append({upid.toString(), path}); });

    // This runs before the dialog has been opened for another row, so a null result means it was
    // not created at all.
    clickOn(named("fullProductsRow2Action"));
    EXPECT_EQ(maybeItem("qmlLibraryInstallDialog"), nullptr) << "nothing while the row installs";

    clickOn(named("fullProductsRow0Action"));
    ASSERT_TRUE(shows("qmlLibraryInstallDialog"));
    EXPECT_EQ(content.productName(), "Strings & <i>Keys</i>");
    EXPECT_EQ(content.error(), "");
    // The title is plain text in capitals, so the characters stay as they are. The sentence below
    // it takes rich text and needs the name escaped.
    EXPECT_EQ(property("qmlLibraryInstallDialogTitle", "text").toString(), "STRINGS & <I>KEYS</I>");
    EXPECT_EQ(property("qmlLibraryInstallDialogText", "text").toString(),
        "To continue installing please browse to the folder where Strings &amp; &lt;i&gt;Keys&lt;/i&gt; is located.");
    EXPECT_EQ(property("qmlLibraryInstallDialogBtnConfirm", "text").toString(), "INSTALL");
    // The dialog begins at the content folder, which is a starting point and not a choice, so
    // installing is not offered yet.
    EXPECT_FALSE(property("qmlLibraryInstallDialogBtnConfirm", "enabled").toBool()) << "still the start folder";
    EXPECT_FALSE(item("qmlViewNotInstalledProducts")->isEnabled());
    screenshot("library-dialog");

    choose(named("qmlLibraryInstallDialogFolder"), folder("/libraries/strings"));
    // Choosing a folder requests its validation. The test then plays the validator: it sets an
    // error for a refusal and an empty one for approval, and the button follows.
    ASSERT_EQ(validations.count(), 1);
    EXPECT_EQ(validations[0][0].toString(), upidOf(0));
    EXPECT_EQ(validations[0][1].toUrl(), folder("/libraries/strings"));
    content.setError("No library in this folder.");
    QCoreApplication::processEvents();
    EXPECT_FALSE(property("qmlLibraryInstallDialogBtnConfirm", "enabled").toBool());
    EXPECT_EQ(property("qmlLibraryInstallDialogFolder", "state").toString(), "invalidLocation");
    EXPECT_EQ(property("qmlLibraryInstallDialogError", "text").toString(), "No library in this folder.");
    content.setError("");
    // The button has to be enabled again before the click, so the cleared error must have reached
    // it.
    QCoreApplication::processEvents();
    click("qmlLibraryInstallDialogBtnConfirm");
    ASSERT_EQ(installs.count(), 1);
    EXPECT_EQ(installs[0].first, upidOf(0).toStdString());
    // The view model receives a plain path, although the dialog works with URLs.
    EXPECT_EQ(installs[0].second, "/libraries/strings");
    // The dialog is removed and not just hidden, and that may take a few turns of the event loop.
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlLibraryInstallDialog") == nullptr; }));
    EXPECT_TRUE(item("qmlViewNotInstalledProducts")->isEnabled());

    // "LOCATE" shows only while its row is hovered and opens the same dialog; a click outside closes it.
    QQuickItem* locate = named("fullProductsRow1Locate");
    EXPECT_FALSE(locate->isVisible());
    // The pointer goes onto the name, not onto "LOCATE" itself, because the whole row counts as
    // hovered.
    hover(named("fullProductsRow1Name"));
    EXPECT_TRUE(locate->isVisible());
    EXPECT_FALSE(named("fullProductsRow0Locate")->isVisible()) << "a library without an installer is added instead";
    clickOn(locate);
    ASSERT_TRUE(shows("qmlLibraryInstallDialog"));
    // Five pixels from the top left corner, outside the card. Closing this way installs nothing,
    // so the count below is still one.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return maybeItem("qmlLibraryInstallDialog") == nullptr; }));
    EXPECT_EQ(installs.count(), 1);
}

TEST_F(ProductListsTest, TheStyleToggleStoresTheChoiceAndTheEmptySectionsSayWhy)
{
    signIn();
    // Busy while the scan refreshes an empty list, the empty state once it has finished.
    showSection(2);
    // The list is empty in both halves of this check. The scan's state alone decides between the
    // busy sign and the empty text, so a user is not told that there is nothing while the search
    // is still running.
    viewModels->fullProductsScan.setRefreshing(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(named("fullProductsBusy")->isVisible());
    EXPECT_FALSE(named("fullProductsEmpty")->isVisible());
    viewModels->fullProductsScan.setRefreshing(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(named("fullProductsBusy")->isVisible());
    // The third section has no advice to give, and its message must then be empty rather than
    // borrowed from another section.
    for (const auto& [index, prefix, title, message] :
        {std::tuple{0, "installedProducts", "NO PRODUCTS INSTALLED YET", "You can install products from the Not installed section."},
            std::tuple{1, "updates", "ALL YOUR PRODUCTS ARE UP-TO-DATE", "No updates are available for the moment."},
            std::tuple{2, "fullProducts", "YOU HAVE NO PRODUCTS TO INSTALL", ""}}) {
        showSection(index);
        EXPECT_TRUE(named(QString::fromLatin1(prefix) + "Empty")->isVisible());
        EXPECT_EQ(text(named(QString::fromLatin1(prefix) + "EmptyTitle")), title);
        EXPECT_EQ(text(named(QString::fromLatin1(prefix) + "EmptyMessage")), message);
    }
    screenshot("products-empty");

    setRows(installedProducts, {productRow(0, 0), productRow(1, 0)});
    showSection(0);
    EXPECT_FALSE(named("installedProductsEmpty")->isVisible());
    EXPECT_EQ(text(named("installedProductsTitle")), "INSTALLED PRODUCTS");
    clickOn(named("installedProductsStyleCards"));
    EXPECT_EQ(viewModels->preferences.listViewStyle(), PreferencesViewModel::Card);
    EXPECT_TRUE(named("installedProductsGrid")->isVisible());
    EXPECT_FALSE(named("installedProductsList")->isVisible());
    // The choice travels to the configuration's thread before it is written, so the file is read
    // after that has finished.
    settle();
    // The file holds the style as a number: 0 for cards and, as checked at the end, 1 for the
    // list.
    EXPECT_EQ(storedInFile("ListViewStyle").toInt(), 0);
    // Apart from the first click, so that the two do not count as a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    clickOn(named("installedProductsStyleList"));
    EXPECT_TRUE(waitUntil([&] { return named("installedProductsList")->isVisible(); }));
    settle();
    EXPECT_EQ(storedInFile("ListViewStyle").toInt(), 1);
}

TEST_F(ProductListsTest, AProgressUpdateKeepsTheScrollPositionAndLongListsScrollCleanly)
{
    signIn();
    QVector<QVariantMap> rows;
    // The statuses repeat every 22 rows, so row 22 has status 0 again and row 2 is a running
    // download, the one updated below.
    for (int i = 0; i < 2000; ++i)
        rows << productRow(i, kStatuses[i % std::size(kStatuses)]);
    setRows(fullProducts, rows);
    showSection(2);
    QQuickItem* list = named("qmlViewNotInstalledProducts");
    list->setProperty("contentY", 3000);
    QCoreApplication::processEvents();
    // Read back after the events have run, because the view may correct the requested position.
    // The comparison is with what it really took.
    const double before = list->property("contentY").toDouble();
    // A running download changes only its own row.
    for (int step = 0; step < 5; ++step) {
        // Five updates move the progress from 0 to 0.4 and the remaining bytes from 100 to 96. The
        // complete list is applied each time; a model that reset itself would throw the view back
        // to the top.
        rows[2]["progress"] = 0.1 * step;
        rows[2]["remainingBytes"] = qulonglong(100 - step);
        setRows(fullProducts, rows);
    }
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), before);

    for (const auto style : {PreferencesViewModel::List, PreferencesViewModel::Card}) {
        viewModels->preferences.setListViewStyle(style);
        QCoreApplication::processEvents();
        QQuickItem* view = named(style == PreferencesViewModel::List ? "qmlViewNotInstalledProducts" : "fullProductsGrid");
        // An estimate, since the height of rows that have not been laid out is not known yet. The
        // loop gets near the end, and scrollToEnd covers the rest.
        const double end = view->property("contentHeight").toDouble() - view->height();
        // Each step skips ten view heights, which replaces the visible rows completely and keeps
        // the test short. The lower bound of 1 matters for a view without a height: a step of zero
        // would never end the loop.
        for (double y = 0; y < end; y += std::max(1.0, view->height()) * 10) {
            view->setProperty("contentY", y);
            QCoreApplication::processEvents();
        }
        scrollToEnd(view);
    }
}
