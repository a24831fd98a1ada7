// The feature-toggle switch: its configuration, persistor and connector on a worker thread with the
// real settings file, and the view model on the test's thread.
#include "config/FeatureTogglesConfiguration.h"
#include "config/FeatureTogglesConfigurationPersistor.h"
#include "config/FeatureTogglesConnector.h"
#include "views/FeatureTogglesViewModel.h"

#include "TestSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

// The tests plant a value under this key before the persistor loads it, and look it up again after
// a save.
constexpr char kKey[] = "6060b9ffe009285f82ec4772c61c928cc92004f2";

class FeatureToggles : public ::testing::Test {
protected:
    // Builds the three worker objects as the client does and joins the view model.
    void start()
    {
        // An object can be moved only from the thread it lives in, so the four moves are made here
        // on the test's thread, before the worker runs. From then on the test reaches these
        // objects through events or after settle().
        connector = std::make_unique<FeatureTogglesConnector>(configuration, persistor);
        store->moveToThread(&worker);
        configuration.moveToThread(&worker);
        persistor.moveToThread(&worker);
        connector->moveToThread(&worker);
        worker.start();
        connectFeatureToggles(viewModel, *connector);
    }

    // A QThread must not be destroyed while it runs, and the objects living on it are destroyed
    // from the test's thread, so the worker has to have ended first. For a test that never called
    // start() both calls return at once.
    void TearDown() override
    {
        worker.quit();
        worker.wait();
    }

    // The blocking call returns once the worker has handled what was queued before it, and
    // processEvents() then delivers what the worker sent back. Several rounds let a request and
    // its answer cross between the threads.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QMetaObject::invokeMethod(
                &configuration, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
        }
    }

    QVariant storedInFile() const { return QSettings(fileName, QSettings::IniFormat).value(kKey); }

    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[1] = {name};
    // Members are built in this order: the application keeps references to argc and argv and has
    // to exist before the Qt objects below, and the store must outlive the persistor that refers
    // to it.
    QCoreApplication application{argc, argv};
    std::unique_ptr<QSettings> store = clientSettingsStore();
    const QString fileName = store->fileName();
    FeatureTogglesConfiguration configuration;
    FeatureTogglesConfigurationPersistor persistor{*store};
    std::unique_ptr<FeatureTogglesConnector> connector;
    QThread worker;
    FeatureTogglesViewModel viewModel;
};

} // namespace

TEST_F(FeatureToggles, NoKeyReadsFalseAndWritesNothing)
{
    start();
    settle();
    EXPECT_FALSE(viewModel.ignoreRemoteFeatureToggles());
    EXPECT_FALSE(QFileInfo::exists(fileName));
}

TEST_F(FeatureToggles, StoredValuesReadThroughTheBooleanConversion)
{
    const std::pair<QVariant, bool> cases[] = {
        {true, true}, {false, false}, {"true", true}, {"false", false}, {"0", false}, {"1", true}, {"", false}};
    for (const auto& [stored, expected] : cases) {
        // Without start() nothing has moved to the worker, so the store and the persistor can be
        // used directly here.
        SCOPED_TRACE(stored.toString().toStdString());
        store->setValue(kKey, stored);
        EXPECT_EQ(persistor.load(), expected);
    }
}

TEST_F(FeatureToggles, AStoredFlagReachesTheViewModel)
{
    // The value is stored before start(), while the store still belongs to the test's thread.
    store->setValue(kKey, true);
    start();
    settle();
    EXPECT_TRUE(viewModel.ignoreRemoteFeatureToggles());
}

TEST_F(FeatureToggles, AChangeIsWrittenAtOnceAndTheSameValueAgainDoesNothing)
{
    start();
    QSignalSpy inViewModel(&viewModel, &FeatureTogglesViewModel::ignoreRemoteFeatureTogglesChanged);
    // The spy records on the worker thread; the count is read after settle(), when the worker has
    // handled the save.
    QSignalSpy inConfiguration(&configuration, &FeatureTogglesConfiguration::ignoreRemoteFeatureTogglesChanged);
    viewModel.save(true);
    settle();
    EXPECT_TRUE(viewModel.ignoreRemoteFeatureToggles());
    EXPECT_EQ(storedInFile(), QVariant(true));
    EXPECT_EQ(inViewModel.count(), 1);
    EXPECT_EQ(inConfiguration.count(), 1);

    // With the file gone, anything written now would bring it back.
    ASSERT_TRUE(QFile::remove(fileName));
    viewModel.save(true);
    settle();
    EXPECT_EQ(inViewModel.count(), 1);
    EXPECT_EQ(inConfiguration.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(fileName));
}

TEST(FeatureTogglesViewModel, SaveOnlyAsks)
{
    // With no connector attached nobody answers the request, so the view model's own value has to
    // stay as it was.
    FeatureTogglesViewModel viewModel;
    QSignalSpy requested(&viewModel, &FeatureTogglesViewModel::saveRequested);
    QSignalSpy changed(&viewModel, &FeatureTogglesViewModel::ignoreRemoteFeatureTogglesChanged);
    viewModel.save(true);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toBool(), true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(viewModel.ignoreRemoteFeatureToggles());
}
