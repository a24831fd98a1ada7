// Time from building the main window to its first frame, and resident memory after 5 s idle,
// against a bare QQuickView showing one Rectangle, in the same program. Needs an X display: run it
// as "cmake/run-with-own-x-server build/bench/client_window_bench".
#include "MainWindowParts.h"

#include "testsupport/ProcessMemory.h"
#include "testsupport/ScopedSystemRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace zel::cloud::client;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "client_window_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("Orvane");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Waits for the window's first frame; returns the seconds since the timer started.
double untilFirstFrame(QQuickWindow& window, const QElapsedTimer& timer)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void reportIdleMemory(benchmark::State& state, long beforeKib)
{
    idle(5000);
    const long after = zel::test::residentKib();
    state.counters["resident_MiB"] = after / 1024.0;
    state.counters["added_MiB"] = (after - beforeKib) / 1024.0;
}

void BM_BareQuickViewFirstFrame(benchmark::State& state)
{
    application();
    const long before = zel::test::residentKib();
    std::unique_ptr<QQuickView> kept;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<QQuickView>();
        QQmlComponent component(view->engine());
        component.setData("import QtQuick 2.7\nRectangle { width: 900; height: 750; color: \"#2a2c2e\" }", QUrl());
        view->setContent(QUrl(), &component, component.create());
        view->show();
        state.SetIterationTime(untilFirstFrame(*view, timer));
        kept = std::move(view);
    }
    reportIdleMemory(state, before);
}
BENCHMARK(BM_BareQuickViewFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainWindowFirstFrame(benchmark::State& state)
{
    application();
    zel::test::ScopedSystemRoot root;
    const long before = zel::test::residentKib();
    auto parts = std::make_unique<test::MainWindowParts>();
    for (auto _ : state) {
        state.PauseTiming();
        parts->window.reset();
        parts->viewModels = std::make_unique<ViewModels>(parts->updates, parts->fullProducts, parts->installedProducts);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        MainWindow& window = parts->build();
        state.SetIterationTime(untilFirstFrame(window, timer));
    }
    reportIdleMemory(state, before);
}
BENCHMARK(BM_MainWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
