/*
 * Drives the connector that turns the signals of the update's check, download and installation
 * into the texts, progress and flag of one view model. The three steps are replaced by classes
 * that do no work: a test emits their signals or sets their statuses, then compares what the view
 * shows. The connector keeps a phase that moves on with the steps; it decides which signals still
 * count and which step a retry goes to. When it is made, it also reads the statuses, so a view
 * that comes late shows the present state.
 */
#include <gtest/gtest.h>

#include "SelfUpdateCheck.h"
#include "SelfUpdateDownload.h"
#include "SelfUpdateInstallation.h"
#include "SelfUpdateViewModel.h"
#include "SelfUpdateViewModelConnector.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>

using namespace zel::cloud::client;

namespace {

// Steps whose signals and statuses the test sets by hand; they count the retries they get.
class Check : public SelfUpdateCheck {
public:
    Status status() const override { return state; }
    QString errorMessage() const override { return error; }
    void start() override { ++starts; }
    // Emitting a signal does not change this field; a test that needs a status sets it before the
    // connector is made.
    Status state = Idle;
    QString error;
    int starts = 0;
};

class Download : public SelfUpdateDownload {
public:
    void setUpdate(const ProductDownloadInfo&) override {}
    Status status() const override { return state; }
    float progress() const override { return value; }
    QString errorMessage() const override { return error; }
    void start() override { ++starts; }
    Status state = Idle;
    float value = 0;
    QString error;
    int starts = 0;
};

class Installation : public SelfUpdateInstallation {
public:
    void install(const QString&, const QString&) override {}
    // The installation has a retry call of its own, while check and download are retried by
    // calling start() again.
    void retry() override { ++retries; }
    Status status() const override { return state; }
    QString errorMessage() const override { return error; }
    Status state = Idle;
    QString error;
    int retries = 0;
};

// Stands alone when a check or download fails without a text. A failed check with a text shows
// that text first and this one after it, whereas a failed download shows its own text alone.
const QString kConnection = "Please check your internet connection and try again. If the problem persists, please visit "
                            "<a href=\"" ORVANE_CLIENT_WEBSITE_URL "\">our website</a> to get the latest version of Orvane.";
// Shown only when the installation gives no text of its own.
const QString kInstallation = "Sorry, this should not have happened, but the update failed. Please go to "
                              "<a href=\"" ORVANE_CLIENT_WEBSITE_URL "\">our website</a> to get the latest version of Orvane.";

struct Shown {
    QString title, message, error;
    float progress;
    bool upToDate;
};

// A mismatch is reported at a line in here, so callers that loop over cases set a SCOPED_TRACE to
// tell which case it was.
void expectShown(const SelfUpdateViewModel& view, const Shown& expected)
{
    EXPECT_EQ(view.title(), expected.title);
    EXPECT_EQ(view.message(), expected.message);
    EXPECT_EQ(view.error(), expected.error);
    EXPECT_FLOAT_EQ(view.progress(), expected.progress);
    EXPECT_EQ(view.upToDate(), expected.upToDate);
}

// The test framework builds a new fixture for each test, so counts start at 0 and statuses at
// Idle. Within one test the three steps are shared by its cases.
class SelfUpdateViewSteps : public ::testing::Test {
protected:
    Check check;
    Download download;
    Installation installation;
    SelfUpdateViewModel view;
};

} // namespace

TEST_F(SelfUpdateViewSteps, EachSignalShowsItsTextsAndALateSignalOfAnEarlierStepChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> emitIt;
        // The phase after the signal: 1 for the check, 2 for the download, 3 for the installation.
        int phase;
        Shown expected;
    };
    const Case cases[] = {
        {"check started", [&] { emit check.started(); }, 1, {"Searching for the latest update", "Please wait...", "", 0, false}},
        {"update found", [&] { emit check.updateFound({}); }, 1, {"An update was found", "Starting the download...", "", 0, false}},
        {"check failed without a text", [&] { emit check.failed(); }, 1, {"No compatible update found", "Download failed", kConnection, 0, false}},
        {"check failed with a text", [&] { emit check.failed("No installer."); }, 1,
            {"No compatible update found", "Download failed", "No installer. " + kConnection, 0, false}},
        {"progress", [&] { emit download.progressChanged(0.25f); }, 2, {"Downloading the latest update", "Please wait...", "", 0.25f, false}},
        {"download failed without a text", [&] { emit download.failed(); }, 2,
            {"Failed to download the latest update", "Download failed", kConnection, 0, false}},
        {"download failed with a text", [&] { emit download.failed("Not enough space."); }, 2,
            {"Failed to download the latest update", "Download failed", "Not enough space.", 0, false}},
        {"download succeeded", [&] { emit download.succeeded("C:/x", "1.9.2.0"); }, 2,
            {"Update download successful", "Starting the installation. Please wait...", "", 1, false}},
        {"installation started", [&] { emit installation.started(); }, 3, {"Installing the update", "Please wait...", "", 1, false}},
        {"installation failed without a text", [&] { emit installation.failed(); }, 3,
            {"Failed to install the update", "Installation failed", kInstallation, 0, false}},
        {"installation failed with a text", [&] { emit installation.failed("Not enough space."); }, 3,
            {"Failed to install the update", "Installation failed", "Not enough space.", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view and connector for each case, so the phase reached by the case before does not
        // make this signal a late one.
        SelfUpdateViewModel fresh;
        SelfUpdateViewModelConnector connector(fresh, check, download, installation);
        // The flag starts as true and each case expects false, which shows that the signal itself
        // clears it.
        fresh.setUpToDate(true);
        c.emitIt();
        EXPECT_EQ(connector.phase(), c.phase);
        expectShown(fresh, c.expected);
        // Every earlier step's signals are late now.
        if (c.phase >= 2) {
            // From phase 2 on the check is over: its signals may change neither the texts nor the
            // flag, not even upToDate.
            emit check.started();
            emit check.upToDate();
            emit check.failed("late");
        }
        // In phase 2 the download is still the current step and its progress would rightly be
        // shown, so it is late only in phase 3.
        if (c.phase == 3)
            emit download.progressChanged(0.5f);
        expectShown(fresh, c.expected);
    }

    // Up to date changes nothing but its flag.
    SelfUpdateViewModelConnector connector(view, check, download, installation);
    // Fills the texts first, so that the next signal has something it could wrongly clear. Both
    // belong to phase 1, so neither is late.
    emit check.failed();
    emit check.upToDate();
    expectShown(view, {"No compatible update found", "Download failed", kConnection, 0, true});
}

TEST_F(SelfUpdateViewSteps, RetryGoesToTheStepOfThePhase)
{
    SelfUpdateViewModelConnector connector(view, check, download, installation);
    // No step has sent a signal yet, so there is nothing to retry and the three counts stay at 0.
    view.retry();
    EXPECT_EQ(check.starts + download.starts + installation.retries, 0);
    emit check.failed();
    view.retry();
    emit download.failed();
    view.retry();
    // A retry does not end the phase: without a new signal the second one goes to the download
    // again, which makes its count 2.
    view.retry();
    emit installation.failed();
    view.retry();
    // Delivers calls still waiting in the event queue, so that the counts below are complete.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(check.starts, 1);
    EXPECT_EQ(download.starts, 2);
    EXPECT_EQ(installation.retries, 1);
}

// Signals sent before a connector exists are lost to it, so it has to work out the view from the
// statuses alone.
TEST_F(SelfUpdateViewSteps, AConnectorMadeLaterCatchesUpWithTheStatuses)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Shown expected;
    };
    const Case cases[] = {
        {"nothing yet", [] {}, {"", "", "", 0, false}},
        {"checking", [&] { check.state = SelfUpdateCheck::Checking; }, {"Searching for the latest update", "Please wait...", "", 0, false}},
        {"up to date", [&] { check.state = SelfUpdateCheck::UpToDate; }, {"", "", "", 0, true}},
        {"check failed", [&] { check.state = SelfUpdateCheck::Failed, check.error = "No installer."; },
            {"No compatible update found", "Download failed", "No installer. " + kConnection, 0, false}},
        {"downloading", [&] { check.state = SelfUpdateCheck::UpdateFound, download.state = SelfUpdateDownload::Downloading, download.value = 0.5f; },
            {"Downloading the latest update", "Please wait...", "", 0.5f, false}},
        {"downloaded, installation failed",
            [&] {
                // All three steps have a status that could be shown; the latest step wins. The
                // installation has no error text here, so the general one appears.
                check.state = SelfUpdateCheck::UpdateFound, download.state = SelfUpdateDownload::Succeeded;
                installation.state = SelfUpdateInstallation::Failed;
            },
            {"Failed to install the update", "Installation failed", kInstallation, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps outlive the case, so what an earlier case set must be undone, or its failure
        // or progress would show up in this one.
        check.state = SelfUpdateCheck::Idle, check.error.clear();
        download.state = SelfUpdateDownload::Idle, download.value = 0;
        installation.state = SelfUpdateInstallation::Idle;
        // Must come before the connector is made: no signal is emitted in this test, so a status
        // set afterwards would go unnoticed.
        c.arrange();
        SelfUpdateViewModel fresh;
        SelfUpdateViewModelConnector connector(fresh, check, download, installation);
        expectShown(fresh, c.expected);
    }
}
