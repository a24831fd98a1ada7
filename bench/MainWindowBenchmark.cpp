// Building the main window to its first frame, and resident memory after 5 s idle, against a bare
// QQuickView that shows one Rectangle. Each sample is a process of its own that builds one window,
// as a start of the client does; the two kinds alternate and the medians are compared. Both kinds
// of process hold the same parts (MainWindowParts), so that the memory compared is the window's.
// One system root serves every sample, and one unmeasured sample of each kind runs first, so that
// the disk caches (compiled QML, shader programs) are as warm as at any start after the first.
// A warm figure (more windows built in the same process) is reported beside the start's.
// Needs an X display: run it as "cmake/run-with-own-x-server build/bench/client_window_bench",
// which renders with llvmpipe; the label names the renderer the samples saw.
#include "MainWindowParts.h"

#include "testsupport/ProcessMemory.h"
#include "testsupport/ScopedSystemRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace zel::cloud::client;

namespace {

constexpr int kIdleMs = 5000;
constexpr int kWarmWindows = 3;
const char* const kSampleOption = "--window-sample=";

void nameApplication()
{
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Orvane");
}

// Waits for the window's first frame; returns the milliseconds since the timer started.
double untilFirstFrame(QQuickWindow& window, const QElapsedTimer& timer)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<QQuickView> bareView()
{
    auto view = std::make_unique<QQuickView>();
    QQmlComponent component(view->engine());
    component.setData("import QtQuick 2.7\nRectangle { width: 900; height: 750; color: \"#2a2c2e\" }", QUrl());
    view->setContent(QUrl(), &component, component.create());
    view->show();
    return view;
}

// The renderer a window of this process draws with.
std::string glRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return "no OpenGL";
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string renderer = text ? text : "unknown";
    context.doneCurrent();
    return renderer;
}

// One sample in this process: the first window, its idle memory, then more windows built warm.
int runSample(bool project, int argc, char** argv)
{
    nameApplication();
    QApplication application(argc, argv);
    test::MainWindowParts parts;
    std::unique_ptr<QQuickView> bare;
    // Builds one window and waits for its first frame: milliseconds to the end of the build and
    // to the frame.
    auto build = [&](double& builtMs) {
        QElapsedTimer timer;
        timer.start();
        QQuickWindow* window = nullptr;
        if (project) {
            window = &parts.build();
        } else {
            bare = bareView();
            window = bare.get();
        }
        builtMs = timer.nsecsElapsed() / 1e6;
        return untilFirstFrame(*window, timer);
    };
    double builtMs = 0;
    const double firstMs = build(builtMs);
    idle(kIdleMs);
    const long idleKib = zel::test::residentKib();
    std::vector<double> warm;
    for (int i = 0; i < kWarmWindows; ++i) {
        parts.window.reset();
        bare.reset();
        double ignored = 0;
        warm.push_back(build(ignored));
    }
    std::sort(warm.begin(), warm.end());
    std::printf("first_ms %.3f\nbuilt_ms %.3f\nidle_kib %ld\nwarm_ms %.3f\nrenderer %s\n", firstMs, builtMs, idleKib,
        warm[warm.size() / 2], glRenderer().c_str());
    return 0;
}

struct Sample {
    double firstMs = 0, builtMs = 0, warmMs = 0, idleKib = 0;
    std::string renderer;
};

bool sample(const char* kind, Sample& out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSampleOption) + kind});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int space = line.indexOf(' ');
        const QByteArray name = line.left(space), value = line.mid(space + 1);
        if (name == "first_ms")
            out.firstMs = value.toDouble();
        else if (name == "built_ms")
            out.builtMs = value.toDouble();
        else if (name == "warm_ms")
            out.warmMs = value.toDouble();
        else if (name == "idle_kib")
            out.idleKib = value.toDouble();
        else if (name == "renderer")
            out.renderer = value.toStdString();
    }
    return out.firstMs > 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_MainWindowAgainstBareView(benchmark::State& state)
{
    zel::test::ScopedSystemRoot root;
    Sample warmUp;
    if (!sample("bare", warmUp) || !sample("project", warmUp)) {
        state.SkipWithError("a sample process failed");
        return;
    }
    std::vector<double> first[2], built[2], warm[2], idleKib[2];
    std::string renderer = warmUp.renderer;
    int iteration = 0;
    for (auto _ : state) {
        // The order alternates, so that neither kind always runs on a machine the other just warmed.
        Sample samples[2];
        for (int k = 0; k < 2; ++k) {
            const int kind = (k + iteration) % 2;
            if (!sample(kind ? "project" : "bare", samples[kind])) {
                state.SkipWithError("a sample process failed");
                return;
            }
        }
        ++iteration;
        for (int kind = 0; kind < 2; ++kind) {
            first[kind].push_back(samples[kind].firstMs);
            built[kind].push_back(samples[kind].builtMs);
            warm[kind].push_back(samples[kind].warmMs);
            idleKib[kind].push_back(samples[kind].idleKib);
            if (samples[kind].renderer != renderer)
                renderer += " / " + samples[kind].renderer;
        }
        state.SetIterationTime(samples[1].firstMs / 1e3);
    }
    auto report = [&](const char* name, std::vector<double>* values, double scale) {
        const double project = median(values[1]) * scale, floor = median(values[0]) * scale;
        state.counters[name] = project;
        state.counters[std::string("floor_") + name] = floor;
        state.counters[std::string(name) + "_ratio"] = floor > 0 ? project / floor : 0;
    };
    report("first_frame_ms", first, 1);
    report("warm_ms", warm, 1);
    report("idle_MiB", idleKib, 1 / 1024.0);
    state.counters["built_ms"] = median(built[1]);
    state.counters["floor_built_ms"] = median(built[0]);
    state.SetLabel(renderer);
}
BENCHMARK(BM_MainWindowAgainstBareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSampleOption, std::strlen(kSampleOption)) == 0)
            return runSample(std::strcmp(argv[i] + std::strlen(kSampleOption), "project") == 0, argc, argv);
    }
    nameApplication();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
