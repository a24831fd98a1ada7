// The product sections with 2,000 products: reading every role of every row as the delegates do,
// against a QStandardItemModel holding the same 37 roles; and a section scrolled end to end a
// screen at a time, each step rendered, in card and list style, against a plain ListView of one
// Text per row over that model, with the resident memory after the first frame and after each
// pass. Needs an X display: run it as "cmake/run-with-own-x-server build/bench/client_list_views_bench".
#include "MainWindowParts.h"

#include "testsupport/ProcessMemory.h"
#include "testsupport/ScopedSystemRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardItemModel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace zel::cloud::client;

namespace {

// Measures what the client's download list costs to read and to scroll, beside plain Qt
// counterparts with the same rows. generatedRows() fills a DownloadListModel, and plainModel()
// copies every role's value out of it, so both sides hold equal data. The reading benchmarks call
// data() without a window. The scrolling ones show a window, and scrollPasses() moves its view and
// waits for a frame at each step, noting resident memory on the way. All of them first call
// application(), since the Qt objects they make need it.
constexpr int kRows = 2000;

QApplication& application()
{
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "client_list_views_bench";
    static char* argv[] = {name, nullptr};
    // Created on the first call, shared by every benchmark and never deleted. The names are set
    // before the constructor runs, so they are in place for whatever asks for them later.
    static auto* app = [] {
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("Orvane");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QVector<DownloadListModel::Download> generatedRows()
{
    // The 22 values repeat down the rows: row 11 gets status 16 and row 25 gets status 3, so
    // delegates in different states are mixed on every screen.
    static const int statuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    QVector<DownloadListModel::Download> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        DownloadListModel::Download& d = rows[i];
        d.downloadId = zel::commons::DownloadID(std::uint64_t(i + 1));
        d.name = QStringLiteral("Generated Product %1").arg(i);
        d.status = statuses[i % std::size(statuses)];
        d.version = QStringLiteral("2.%1.0").arg(i % 10);
        d.installedVersion = QStringLiteral("1.%1.0").arg(i % 10);
        d.totalBytes = 1500000000ull + i;
        d.downloadBytes = 1000000000ull + i;
        d.remainingSeconds = 7500;
        d.remainingBytes = 500000000ull;
        d.progress = 0.5;
        d.descriptionShort = QStringLiteral("<p>A generated product, number %1.</p>").arg(i);
        // Numbers from 100000 up give each row its own text, distinct from the download ids, which
        // run from 1 to 2,000.
        d.upid = QString::fromStdString(zel::commons::DownloadID(std::uint64_t(100000 + i)).toString());
        // Every seventh row, starting with row 0, has no artifact: 286 of the 2,000.
        d.artifactAvailable = i % 7 != 0;
    }
    return rows;
}

// The same values in a plain model, one item per row with every role set.
std::unique_ptr<QStandardItemModel> plainModel(const DownloadListModel& list)
{
    auto model = std::make_unique<QStandardItemModel>();
    // The names let a QML delegate write model.name against this model as it would against the
    // real one.
    model->setItemRoleNames(list.roleNames());
    const QList<int> roles = list.roleNames().keys();
    for (int row = 0; row < list.rowCount(); ++row) {
        auto* item = new QStandardItem;
        for (int role : roles)
            item->setData(list.data(list.index(row), role), role);
        // The model takes ownership of the item, so nothing here deletes it.
        model->appendRow(item);
    }
    return model;
}

template <typename Model>
void readEveryRole(benchmark::State& state, const Model& model)
{
    // Both models carry the same role names, so each is asked for the same set. The list is
    // fetched once, outside the timed loop.
    const QList<int> roles = model.roleNames().keys();
    for (auto _ : state) {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            for (int role : roles)
                benchmark::DoNotOptimize(model.data(index, role));
        }
    }
    // An item is one cell, not one row: 2,000 rows of 37 roles make 74,000 items an iteration.
    state.SetItemsProcessed(state.iterations() * model.rowCount() * roles.size());
}

void BM_ReadRolesDownloadList(benchmark::State& state)
{
    application();
    DownloadListModel list;
    list.apply(generatedRows());
    readEveryRole(state, list);
}
BENCHMARK(BM_ReadRolesDownloadList)->Unit(benchmark::kMillisecond);

void BM_ReadRolesPlainModel(benchmark::State& state)
{
    application();
    DownloadListModel list;
    list.apply(generatedRows());
    auto plain = plainModel(list);
    readEveryRole(state, *plain);
}
BENCHMARK(BM_ReadRolesPlainModel)->Unit(benchmark::kMillisecond);

void renderOnce(QQuickWindow& window)
{
    QEventLoop loop;
    // Connected before the update is requested, so the frame cannot be missed. The signal may come
    // from a render thread; the loop, as receiver, gets it in its own thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Ends the wait after five seconds if no frame comes, as with a window that is not exposed.
    // With the loop as its receiver, a timer still pending when the function returns has no
    // effect.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
}

// Scrolls the view end to end twice, a screen at a time, rendering each step; the time is per frame.
void scrollPasses(benchmark::State& state, QQuickWindow& window, QQuickItem& view, long baseKib)
{
    // The first screen is rendered before memory is read, so its cost falls under first_frame and
    // not under the first pass.
    renderOnce(window);
    const long firstFrame = zel::test::residentKib();
    long afterPass[2] = {0, 0};
    long frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            // Read again for each pass, because a ListView may revise its estimate of the content
            // height as delegates are made. For the plain list, 2,000 rows of 40 pixels in a view
            // of 570 give 80,000 - 570 = 79,430, hence 140 steps a pass.
            const double end = view.property("contentHeight").toDouble() - view.height();
            for (double y = 0; y <= end; y += view.height()) {
                view.setProperty("contentY", y);
                renderOnce(window);
                ++frames;
            }
            // Back to the top, so the second pass covers the same ground and both memory readings
            // are taken at the same position. This frame is not added to the count.
            view.setProperty("contentY", 0);
            renderOnce(window);
            afterPass[pass] = zel::test::residentKib();
        }
    }
    state.counters["frames"] = double(frames);
    state.counters["ms_per_frame"] = frames > 0 ? clock.nsecsElapsed() / 1e6 / double(frames) : 0.0;
    state.counters["first_frame_MiB"] = (firstFrame - baseKib) / 1024.0;
    state.counters["first_pass_added_MiB"] = (afterPass[0] - firstFrame) / 1024.0;
    // Growth that repeats in the second pass points to memory kept for each screen shown; a figure
    // near zero means the first pass had already made what scrolling needs.
    state.counters["second_pass_added_MiB"] = (afterPass[1] - afterPass[0]) / 1024.0;
}

void BM_ScrollPlainListView(benchmark::State& state)
{
    application();
    DownloadListModel list;
    list.apply(generatedRows());
    auto plain = plainModel(list);
    // Taken after both models are filled, so their rows stay out of first_frame, which then covers
    // the view, its engine and the first delegates.
    const long base = zel::test::residentKib();
    QQuickView view;
    // Must precede create(), which evaluates the binding to plainModel. The model is declared
    // before the view and so outlives it.
    view.rootContext()->setContextProperty("plainModel", plain.get());
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.7\nListView { width: 700; height: 570; model: plainModel;"
                      " delegate: Text { height: 40; text: model.name } }",
        QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    view.setContent(QUrl(), &component, root);
    view.resize(900, 750);
    view.show();
    scrollPasses(state, view, *root, base);
}
BENCHMARK(BM_ScrollPlainListView)->Unit(benchmark::kMillisecond)->Iterations(1);

// Searches depth first, the item itself before its children. It follows visual children, which
// include items made by delegates, and returns null when no name matches.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

void scrollSection(benchmark::State& state, PreferencesViewModel::ListViewStyle style)
{
    application();
    // Declared before the parts, so it is destroyed after them and the system root lasts as long
    // as the window.
    zel::test::ScopedSystemRoot root;
    auto parts = std::make_unique<test::MainWindowParts>();
    parts->fullProducts.apply(generatedRows());
    // Set only around start() and removed straight after, so the rest of the process does not see
    // it.
    qputenv("ZEL_CLIENT_SELF_UPDATE", "skip");
    parts->selfUpdateCheck.start();
    qunsetenv("ZEL_CLIENT_SELF_UPDATE");
    // The parts and the rows already exist here, but the window does not, so first_frame includes
    // building it.
    const long base = zel::test::residentKib();
    MainWindow& window = parts->build();
    parts->viewModels->preferences.setListViewStyle(style);
    parts->viewModels->login.setAuthenticationState(LogInViewModel::Authenticated);
    QQuickItem* sidebar = findItem(window.rootObject(), "qmlSidebar");
    sidebar->setProperty("currentIndex", 2);
    // Lets the events raised by the section change run before its view is looked up by name.
    QCoreApplication::processEvents();
    QQuickItem* view = findItem(window.rootObject(),
        style == PreferencesViewModel::List ? QStringLiteral("qmlViewNotInstalledProducts") : QStringLiteral("fullProductsGrid"));
    // The view fills over several frames, so up to 200 are rendered until its content is taller
    // than itself. A missing view ends the loop at once.
    for (int i = 0; view && i < 200 && view->property("contentHeight").toDouble() <= view->height(); ++i)
        renderOnce(window);
    // Content that fits in the view leaves no distance to scroll, and the passes would time almost
    // nothing, so the benchmark reports an error instead.
    if (!view || view->property("contentHeight").toDouble() <= view->height()) {
        state.SkipWithError("the section's view did not fill");
        return;
    }
    scrollPasses(state, window, *view, base);
}

void BM_ScrollSectionList(benchmark::State& state) { scrollSection(state, PreferencesViewModel::List); }
BENCHMARK(BM_ScrollSectionList)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollSectionCards(benchmark::State& state) { scrollSection(state, PreferencesViewModel::Card); }
// One iteration only: a second would start with delegates the first had made, and would overwrite
// its memory readings while first_frame stayed the same.
BENCHMARK(BM_ScrollSectionCards)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
