// The updater in this process on an X server of its own: its window, view model and close guard
// through whole runs against real stand-in programs.
#include "HelperApplication.h"
#include "HelperViewModel.h"
#include "MainWindow.h"
#include "MetaTypes.h"
#include "RealInstallation.h"
#include "UpshiftTestSupport.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace zel::cloud::client::selfupdatehelper::test {
namespace {

using namespace std::chrono_literals;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The command line as the client gives it, kept alive for the application.
class Upshift : public ::testing::Test {
protected:
    // Builds the command line and the whole application. Meant to be called once per test, because
    // the argument pointers are appended and not cleared first.
    void start(quint32 processId, const std::string& installer, const std::string& client,
        std::chrono::milliseconds waitPause = 20ms)
    {
        m_arguments = {"Upshift", std::to_string(processId), installer, client, "2.0.0"};
        // The pointers lead into the strings of m_arguments, so that list must not change or go
        // away while the application lives.
        for (std::string& argument : m_arguments)
            m_argv.push_back(argument.data());
        // The array ends with a null pointer that is not counted: five arguments make six entries
        // and an m_argc of 5.
        m_argv.push_back(nullptr);
        m_argc = int(m_arguments.size());
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("Upshift");
        registerMetaTypes();
        // The constructor already waits for the client, with waitPause between checks, so a test
        // may find the outcome of the wait as soon as start returns.
        application = std::make_unique<HelperApplication>(m_argc, m_argv.data(), waitPause);
        // A failed assertion leaves start but not the test body that called it; viewModel is then
        // still null.
        ASSERT_EQ(window()->status(), QQuickView::Ready) << window()->errors().size();
        viewModel = window()->viewModel();
    }

    MainWindow* window() const { return application->window(); }

    QQuickItem* item(const char* name) const { return window()->rootObject()->findChild<QQuickItem*>(name); }
    // An item that is not found counts as not shown, so a check for a visible item also fails when
    // its name is wrong.
    bool shown(const char* name) const { return item(name) && item(name)->isVisible(); }

    // A close event starts out accepted, so a refusal means that the target, or a filter on it,
    // ignored the event. It is delivered directly and the answer is there when sendEvent returns.
    bool closeAllowed(QObject* target) const
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Runs the event loop until the view model's Close ends it; its exit code.
    int closeAndExec()
    {
        // The call is queued and runs once exec has started its loop. A quit requested before that
        // would have no effect, and exec would not return.
        QTimer::singleShot(0, viewModel, &HelperViewModel::close);
        return application->exec();
    }

    // The application goes first, while the arguments it refers to, the telemetry service and the
    // client process still exist. A test that has already reset it loses nothing, as a second
    // reset does nothing.
    void TearDown() override
    {
        application.reset();
        if (m_sleeper.state() != QProcess::NotRunning) {
            m_sleeper.kill();
            m_sleeper.waitForFinished();
        }
    }

    // A client that outlasts any wait in these tests. There is one process object for it, so call
    // this once per test; TearDown stops it.
    quint32 runningProcessId()
    {
        m_sleeper.start("sleep", {"60"});
        EXPECT_TRUE(m_sleeper.waitForStarted());
        return quint32(m_sleeper.processId());
    }

    RefusingTelemetryService telemetry;
    std::unique_ptr<HelperApplication> application;
    HelperViewModel* viewModel = nullptr;

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    int m_argc = 0;
    QProcess m_sleeper;
};

// The 700 ms leave time to look at the window and the status while the installer still runs,
// before it fails.
constexpr char kFailingSlowly[] = R"({"exitCode": 15, "sleepMs": 700})";
constexpr char kRunFailure[] = "An error occurred while running the installer";

// Follows the window through two failing runs: closing is refused during the first, allowed after
// its failure, and stays allowed during the retry.
TEST_F(Upshift, AFailedInstallationOffersARetryAndFromThenOnMayBeClosed)
{
    const std::string installer = writeInstaller("Setup.exe", kFailingSlowly);
    start(endedProcessId(), installer, clientFolder());
    EXPECT_FALSE(closeAllowed(application.get())); // installing
    EXPECT_FALSE(closeAllowed(window()));
    // The spies start after the application was built, so they count just the changes from the
    // first failure on.
    QSignalSpy errors(viewModel, &HelperViewModel::errorChanged);
    QSignalSpy retriable(viewModel, &HelperViewModel::canBeRetriedChanged);
    EXPECT_TRUE(shown("progressArea"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->error().isEmpty(); }, 10000));
    EXPECT_EQ(viewModel->error(), HelperViewModel::retryMessage());
    EXPECT_TRUE(viewModel->canBeRetried());
    EXPECT_TRUE(application->canBeClosed());
    EXPECT_TRUE(shown("errorArea") && shown("retryButton") && shown("closeButton"));
    EXPECT_FALSE(shown("progressArea"));

    viewModel->retry();
    // The emptied error is the sign that the retry has begun; the status and the views are checked
    // after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewModel->error().isEmpty(); }, 5000));
    EXPECT_EQ(application->installation()->status(), Installation::Running);
    viewModel->retry(); // ignored while it runs
    EXPECT_TRUE(shown("progressArea"));
    EXPECT_TRUE(closeAllowed(application.get())); // the first failure opened the guard for good

    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->error().isEmpty(); }, 10000));
    EXPECT_EQ(viewModel->error(), HelperViewModel::retryMessage());
    EXPECT_EQ(errors.count(), 3); // set, emptied by the retry, set again
    // The retry does not take the permission back, so the second failure brings no further change.
    EXPECT_EQ(retriable.count(), 1);
    EXPECT_TRUE(viewModel->canBeRetried());
    EXPECT_EQ(closeAndExec(), 0);
    // Destroying the application ends its telemetry, and the cache is read after that.
    application.reset();

    EXPECT_EQ(installerRuns().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(qs(installer))); // kept for another try
    const auto installations = cachedEventProperties(cachedEvents(), "Installation");
    ASSERT_EQ(installations.size(), 2u);
    for (const auto& event : installations)
        expectUpdaterEvent(event, "Failed", kRunFailure);
}

TEST_F(Upshift, ATimedOutWaitShowsTheRestartMessageWithOnlyClose)
{
    const std::string installer = writeInstaller("Setup.exe");
    const std::string client = clientFolder();
    // Ten checks with a pause of 20 ms take about 200 ms, during which this call does not return.
    start(runningProcessId(), installer, client);
    // All inside the constructor: the wait, the failure and the message.
    EXPECT_EQ(viewModel->error(), HelperViewModel::restartMessage());
    EXPECT_FALSE(viewModel->canBeRetried());
    EXPECT_TRUE(application->canBeClosed());
    EXPECT_FALSE(shown("retryButton"));
    ASSERT_TRUE(shown("closeButton"));
    QQuickItem* close = item("closeButton");
    EXPECT_EQ(close->property("color").value<QColor>(), QColor("#3e8cbb")); // the main button
    // The right edge of the button equals the width of its area, which holds when no hidden retry
    // button keeps its space beside it.
    EXPECT_EQ(close->x() + close->width(), item("errorArea")->width()); // right-aligned
    EXPECT_EQ(closeAndExec(), 0);
    application.reset();

    EXPECT_TRUE(installerRuns().empty());
    EXPECT_TRUE(QFileInfo::exists(qs(installer)));
    EXPECT_FALSE(clientStarted(client));
    const auto installations = cachedEventProperties(cachedEvents(), "Installation");
    ASSERT_EQ(installations.size(), 1u);
    expectUpdaterEvent(installations[0], "Failed", "Timeout while waiting for Orvane to exit");
}

// The installer succeeds but the client folder is empty, so the last step fails. A retry could not
// help, as the installer's file is already gone, and the exit code is 1 in place of the 0 of the
// other failures.
TEST_F(Upshift, AClientThatCannotBeStartedLeavesTheRestartMessageAndExitCodeOne)
{
    const std::string installer = writeInstaller("Setup.exe");
    start(endedProcessId(), installer, clientFolder(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->error().isEmpty(); }, 10000));
    EXPECT_EQ(viewModel->error(), HelperViewModel::restartMessage());
    EXPECT_FALSE(viewModel->canBeRetried());
    EXPECT_TRUE(application->canBeClosed());
    EXPECT_FALSE(shown("retryButton"));
    EXPECT_TRUE(shown("closeButton"));
    EXPECT_EQ(closeAndExec(), 1);
    application.reset();
    EXPECT_FALSE(QFileInfo::exists(qs(installer))); // the installation itself succeeded
}

// The share of pixels of a picture area near a colour.
double shareNear(const QImage& image, const QRect& area, const QColor& colour)
{
    // A pixel counts when each of its channels differs by less than 40. For #cccccc, which is 204
    // in each channel, that means 165 to 243, so white at 255 does not count as the grey border.
    int near = 0;
    // QRect's bottom and right are the last row and column inside the area, so both loops include
    // them. The area must not be empty, because its size divides the count.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40
                && std::abs(pixel.blue() - colour.blue()) < 40)
                ++near;
        }
    }
    return double(near) / double(area.width() * area.height());
}

// Returns the picture for the checks and also saves it for viewing; the checks do not depend on
// the saved file.
QImage grabInto(QQuickWindow* window, const QString& name)
{
    const QImage image = window->grabWindow();
    QDir().mkpath(SCREENSHOT_DIR);
    image.save(QString(SCREENSHOT_DIR) + "/" + name);
    return image;
}

TEST_F(Upshift, TheProgressAndTheErrorViewsRender)
{
    // The 2.5 seconds leave room for the window to appear and be pictured before the failure
    // changes the view.
    const std::string installer = writeInstaller("Setup.exe", R"({"exitCode": 15, "sleepMs": 2500})");
    start(endedProcessId(), installer, clientFolder());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), 10000));
    EXPECT_EQ(window()->size(), QSize(450, 165));
    // Minimum and maximum equal the size, so the window cannot be resized.
    EXPECT_EQ(window()->minimumSize(), QSize(450, 165));
    EXPECT_EQ(window()->maximumSize(), QSize(450, 165));

    const QImage progress = grabInto(window(), "upshift-progress.png");
    // The picture has as many pixels as the window has units, so the scene coordinates of an item
    // can be used directly as pixel positions below.
    ASSERT_EQ(progress.size(), QSize(450, 165));
    EXPECT_TRUE(viewModel->error().isEmpty()); // still installing
    const QQuickItem* bar = item("progressBar");
    ASSERT_TRUE(bar);
    const QRectF barArea = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    // The bar's border lies inside the white area.
    EXPECT_GT(shareNear(progress, barArea.toRect(), QColor("#cccccc")), 0.05);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->error().isEmpty(); }, 10000));
    QTest::qWait(200); // the next frame
    const QImage error = grabInto(window(), "upshift-error.png");
    const QQuickItem* text = item("errorText");
    ASSERT_TRUE(text);
    const QRect textArea = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toRect();
    // Letters cover little of their area, hence the low limit of 2 percent, while the filled retry
    // button below must reach half of its own.
    EXPECT_GT(shareNear(error, textArea, QColor("#ee383f")), 0.02); // red text
    EXPECT_TRUE(shown("retryButton") && shown("closeButton"));
    const QQuickItem* retry = item("retryButton");
    const QRect retryArea = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height())).toRect();
    EXPECT_GT(shareNear(error, retryArea, QColor("#3e8cbb")), 0.5);
    EXPECT_EQ(closeAndExec(), 0);
}

} // namespace
} // namespace zel::cloud::client::selfupdatehelper::test
